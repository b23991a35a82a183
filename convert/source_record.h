// The three records that carry a source through the program: how its title
// is read (_READ_OPTIONS), the window-level conversion settings
// (_CONVERT_SETTINGS) and one source of the main list (_VOB_INFO). The main
// window holds the defaults; every new source copies them, and the convert
// window works on copies of the source's copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/job_options.h"
#include "engine/ifo/title_list.h"

// One clip of the convert window's list, also kept with its source.
// The whole seconds are what the list shows; a chapter row's end second is
// the last whole second that begins inside it. The conversion takes the
// exact extent in `start_time`..`end_time` (seconds, end exclusive), so
// that each chapter converts all of its cell and chapters meet without a gap.
struct _CLIP_INFO {
    int32_t start_sector = 0;   // global over the title's VOB files
    int32_t end_sector = 0;
    int32_t start_second = 0;   // whole seconds from the title's start
    int32_t end_second = 0;
    bool checked = false;       // takes part in the conversion
    std::string caption;        // the row's text
    double start_time = 0;      // exact extent, seconds
    double end_time = 0;

    bool operator==(const _CLIP_INFO&) const = default;
};

// The most files one title is read from.
constexpr int kMaxTitleFiles = 20;

// Frame-rate choices of _READ_OPTIONS::frame_rate_choice.
enum FrameRateChoice : int { kRate23976 = 0, kRate24 = 1, kRate25 = 2, kRate2997 = 3, kRate30 = 4 };

struct _READ_OPTIONS {
    std::string source_path;                 // title-set IFO file
    std::string raw_ac3_path;                // the decoder's AC-3 pass-through file
    std::vector<std::string> file_names;     // VOB parts in order, or the loose file (at most kMaxTitleFiles)
    int read_mode = 0;
    int first_vob_flag = 0;                  // VOB parts numbered from 0 when set
    int audio_track_index = 0;               // index into the title's audio entries
    int subtitle_index = 0;                  // 0 none; k = subpicture entry k - 1
    int audio_output_mode = 0;
    uint8_t audio_stream_number = 0;
    uint8_t subpicture_stream_number = 0;    // 255 = none
    int subtitle_vertical_shift = 0;
    int use_aspi = 0;
    int frame_rate_choice = 0;               // FrameRateChoice
    int detect_film = 0;
    int force_film = 0;
    double downmix_gain = 0;
    int title_index = 0;                     // 0-based
    int angle = 0;                           // 0 all angles, n angle n
    int idct_choice = 0;
    int subtitle_colour = 0;                 // 1 title's colours, 0 grey levels
    int luminance_filter = 0;
    int luminance_gain = 0;                  // in 1/128
    int luminance_offset = 0;
    int av_sync = 0;
    int field_mode = 0;                      // 0 none, 1 odd, 2 even, 3 interpolate
    int buffer_size = 0;                     // MB, 0 counts as 1
    int temporary_file_mode = 0;
    int stripper_flag = 0;
    int dolby_flag = 0;
    // -- outputs of the open call ------------------------------------------------
    double title_duration = 0;               // seconds
    double source_frame_rate = 0;
    int picture_width = 0;
    int picture_height = 0;
    int chroma_format = 0;
    int audio_format = 0;                    // format code of the chosen track
    double display_aspect = 0;               // shown width / height; 0 unknown
};

struct _CONVERT_SETTINGS {
    std::string output_name;
    int target = 0;                          // 0 VCD, 1 SVCD, 2 AVI
    int video_kbps = 0;
    int max_video_kbps = 0;
    int audio_bit_rate_code = 0;             // position + 1 in the wizard's list
    int quality = 0;
    int frame_width = 0;                     // a convert window's copy: preview width
    int frame_height = 0;
    int aspect_mode = 0;                     // 0 letterbox, 1 medium, 2 pan and scan, 3 full, 4 custom
    int preview_scaler_type = 0;
    int preview_interval = 0;                // every n-th frame to the preview, 0 never
    int mpeg_buffer_int = 0;
    double mpeg_buffer_real = 0;
    int video_flag = 0;
    int avi_audio_choice = 0;                // 0 disable, 1 WAV, 2 LAME, 3 ACM
    std::string avi_codec_name;
    int avi_codec_codes[2] = {0, 0};
    int volume_size = 0;                     // MB
    int split_mode = 0;                      // 0 infinite ... 5 custom size
    int fill_area = 0;
    int custom_preview = 0;
    double preview_rect[4] = {0, 0, 0, 0};   // left, top, bottom, right (fractions)
    int second_pass = 0;
};

void ReadOptionsInit(_READ_OPTIONS* options);
// Also clears the engine's abort and stop flags.
void ConvertSettingsInit(_CONVERT_SETTINGS* settings);
void ConvertSettingsInitExtra(_CONVERT_SETTINGS* settings);

// One source of the main list. It owns its job, its title list and its
// saved clips; the one destructor releases them on every road out (row
// deleted, window destroyed).
struct _VOB_INFO {
    _VOB_INFO();
    ~_VOB_INFO();
    _VOB_INFO(const _VOB_INFO&) = delete;
    _VOB_INFO& operator=(const _VOB_INFO&) = delete;

    _CONVERT_SETTINGS settings;
    _JOB_OPTIONS job;
    _READ_OPTIONS reading;
    _TITLE_LIST titles = {0, nullptr};
    uint8_t single_file = 0;                 // 1 loose MPEG file, 0 title set
    std::string source_path;                 // the IFO or loose file it was added from
    void* list_item = nullptr;               // the main list's row, not owned
    std::optional<std::vector<_CLIP_INFO>> saved_clips;  // none until a convert window stored some

    // Records alive, for tests that check every one is released.
    static int live_count();
};
