// One conversion job: the output container, the video and audio encoder
// settings in the encoder libraries' units, crop and pad, the named encoder
// options and, during a run, the run's containers and counters. Every source
// owns one. The record is a value: copying it duplicates every owned block,
// and assigning one record to another keeps the target's two paths.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/shared_containers.h"

struct AVFormatContext;
struct AVOutputFormat;

// One named encoder option: at most 49 characters of name and of value.
struct _OPT_BLOCK {
    char name[50];
    char value[50];

    // The texts, not the bytes after their ends.
    bool operator==(const _OPT_BLOCK& other) const;
};

using QuantMatrix = std::array<uint16_t, 64>;

// A run's containers and buffers. They belong to the run, never to a copy:
// copying a job gives a record with no run state.
struct JobRunState {
    JobRunState() = default;
    JobRunState(const JobRunState&) {}
    JobRunState& operator=(const JobRunState&) { return *this; }
    // A run's state is no part of a job's value.
    bool operator==(const JobRunState&) const { return true; }
    ~JobRunState();
    void release();

    std::array<AVFormatContext*, 20> output_files{};
    int output_count = 0;
    std::vector<uint8_t> bit_buffer;
};

// The fields, copied member by member.
struct JobOptionsFields {
    // -- run state (the transcoder's) ------------------------------------
    JobRunState run;

    // -- container ----------------------------------------------------------
    const AVOutputFormat* output_format = nullptr;  // null: guessed from the path

    // -- picture ---------------------------------------------------------------
    int frame_width = 0;
    int frame_height = 0;
    float frame_aspect = 0;
    int pixel_format = -1;          // an AVPixelFormat, -1 none
    int pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    std::array<int, 3> pad_yuv{};   // computed from pad_color per run
    uint32_t pad_color = 0;         // red in the low byte, then green, blue
    int crop_top = 0, crop_bottom = 0, crop_left = 0, crop_right = 0;
    int frame_rate = 25;
    int frame_rate_base = 1;

    // -- video rate control ---------------------------------------------------------
    int video_bit_rate = 200000;
    int video_bit_rate_tolerance = 4000000;
    float video_qscale = 0;
    int video_qmin = 2, video_qmax = 31;
    int video_lmin = 236, video_lmax = 3658;      // quantiser x 118
    int video_mb_lmin = 236, video_mb_lmax = 3658;
    int video_max_qdiff = 3;
    float video_qblur = 0.5f;
    float video_qsquish = 0;
    float video_qcompress = 0.5f;
    std::optional<QuantMatrix> intra_matrix;      // parsed per run
    std::string intra_matrix_text;
    std::optional<QuantMatrix> inter_matrix;
    std::string inter_matrix_text;
    std::string rc_override_text;
    std::string rc_equation = "tex^qComp";
    int rc_buffer_size = 0;
    float rc_buffer_aggressivity = 1.0f;
    int rc_max_rate = 0, rc_min_rate = 0;
    float rc_initial_cplx = 0;
    float b_qfactor = 1.25f, b_qoffset = 1.25f;
    float i_qfactor = -0.8f, i_qoffset = 0;
    int intra_quant_bias = 999999, inter_quant_bias = 999999;  // 999999: encoder's own

    // -- video encoder -----------------------------------------------------------
    int motion_method = 5;          // 5 is EPZS
    int video_disable = 0;
    int video_codec_id = 0;         // an AVCodecID, 0: guessed from the container
    std::string video_codec_name;   // the name it was chosen by
    int same_quality = 0;
    int b_frames = 0, b_frame_strategy = 0;
    int pre_motion = 0;
    int deinterlace = 0;
    int workaround_bugs = 1;
    int error_rate = 0;
    int strict_std_compliance = 0;
    int scene_change_threshold = 0, me_threshold = 0, mb_threshold = 0;
    int intra_dc_precision = 8;
    int me_penalty_compensation = 256;
    int frame_skip_threshold = 0, frame_skip_factor = 0, frame_skip_exp = 0;
    int generate_pts = 0;
    int gop_size = 12;
    int intra_only = 0;

    // -- audio -------------------------------------------------------------------
    int audio_sample_rate = 44100;
    int audio_bit_rate = 64000;
    float audio_qscale = -99999;    // -99999: none
    int audio_disable = 0;
    int audio_channels = 2;
    int audio_codec_id = 0;
    std::string audio_codec_name;

    // -- container settings and metadata ------------------------------------------
    int mux_rate = 0;
    int mux_packet_size = 0;
    float mux_preload = 0.5f;
    float mux_max_delay = 0.7f;
    int64_t recording_time = 0;     // microseconds; kept for the wizard only
    int64_t start_time = 0;         // microseconds; kept for the wizard only
    int64_t timestamp = 0;          // seconds
    std::string title, author, copyright, comment;

    // -- passes and synchronisation ---------------------------------------------------
    int psnr = 0;
    int pass = 0;
    std::string pass_log_prefix;    // empty: "ffmpeg2pass"
    int audio_stream_copy = 0, video_stream_copy = 0;
    int video_sync_method = 1;
    int audio_sync_method = 2;
    int audio_volume = 256;
    int thread_count = 1;
    int me_range = 0;

    // -- counters of the current run -------------------------------------------------
    int64_t video_size = 0, audio_size = 0, extra_size = 0;
    int frames_duplicated = 0, frames_dropped = 0;
    int file_size_limit = 0;        // kept for the wizard only

    // -- named options -------------------------------------------------------------
    // The encoder options applied so far, in order (repeats allowed).
    std::vector<std::string> codec_option_names;
    _Array<_OPT_BLOCK> named_options{20};
    // The codec-context template as option names and values, in the order
    // they were first set; turned into an AVDictionary for each run.
    std::vector<std::pair<std::string, std::string>> codec_template;
    int bit_buffer_size = 262144;

    // -- results -----------------------------------------------------------------
    int opt_error = 0;
    std::string opt_error_text;
    std::string profile_name;
    std::string output_path;
    std::string source_path;
    int status = 0;
    int psp_thumbnail = 0;

    // Every field; tests and the option wizard compare whole jobs.
    bool operator==(const JobOptionsFields&) const = default;
};

struct _JOB_OPTIONS : JobOptionsFields {
    _JOB_OPTIONS() = default;
    _JOB_OPTIONS(const _JOB_OPTIONS&) = default;
    // Takes everything but the target's `source_path` and `output_path`:
    // handing one source's options to another keeps each its own files.
    _JOB_OPTIONS& operator=(const _JOB_OPTIONS& source);
};

// The whole-record operations, for callers written against them.
void JobOptionsInit(_JOB_OPTIONS& job);
void JobOptionsFree(_JOB_OPTIONS& job);
void JobOptionsAssign(_JOB_OPTIONS& target, const _JOB_OPTIONS& source);
