// The state of one conversion run, shared by the transcoder's files.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "convert/source_protection.h"
#include "convert/transcoder_descriptor_io.h"
#include "convert/transcoder.h"
#include "convert/transcoder_errors.h"
#include "platform/output_files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

struct EncoderFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// One stream of the output container with its encoder and the state that
// feeds it. Made when the stream is added, released by the run's clean-up.
struct _OUTPUT_STREAM {
    _OUTPUT_STREAM() = default;
    _OUTPUT_STREAM(const _OUTPUT_STREAM&) = delete;
    _OUTPUT_STREAM& operator=(const _OUTPUT_STREAM&) = delete;
    ~_OUTPUT_STREAM();

    // -- for the run --------------------------------------------------------------
    int file_index = 0;
    int index = 0;
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;     // the stream's encoder (FFmpeg keeps it apart)
    const AVCodec* codec = nullptr;        // null: none found (reported at open)
    int codec_id = 0;
    AVDictionary* open_options = nullptr;  // named options left for the open
    char* stats_in = nullptr;              // second-pass statistics, ours to free
    float quality = 0;
    int encoding_needed = 0;
    std::string* statistics = nullptr;     // the first pass's log (the run's PassLog)

    // -- output position ------------------------------------------------------------
    int frame_number = 0;
    int64_t sync_pts = 0;                  // pictures for video, samples for audio

    // -- picture geometry -------------------------------------------------------------
    int video_resample = 0;
    int video_crop = 0;
    int video_pad = 0;
    int crop_top = 0, crop_left = 0;
    int pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    uint8_t* pict_tmp[4] = {};             // 4:2:0 at the encoder's size, line size = width
    int pict_tmp_linesize[4] = {};
    SwsContext* resample_ctx = nullptr;
    SwsContext* convert_ctx = nullptr;     // format changes at one size, made on demand
    std::vector<uint8_t> convert_buffer;
    // The picture handed to the encoder, made with the first one and
    // written in place for every picture after it.
    std::unique_ptr<AVFrame, EncoderFrameDeleter> encoder_frame;

    // -- audio ---------------------------------------------------------------------
    SwrContext* audio_resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    uint8_t** resampled = nullptr;         // swresample output, grown as needed
    int resampled_capacity = 0;
};

// A first pass's statistics log: gathered while the pass runs and, when it
// is complete, written whole beside the name the second pass reads and put
// in place; nothing is written otherwise.
struct PassLog {
    std::string name;
    std::string statistics;
    // A file was at the name when the pass began (an earlier log): only
    // then is one replaced; a name that was free stays free.
    bool replace = false;
};

// The file the container writes: the private file the writer created,
// handed to FFmpeg as an I/O context over its descriptor, so that nothing
// opens the file again by a name. Made by OpenOutputFile; the run's end
// places it or drops it.
struct OutputDescriptor {
    PrivateFile file;
    std::unique_ptr<DescriptorIo> io;  // after `file`: it goes first
};

// A picture as the run hands it between its steps.
struct RunPicture {
    uint8_t* data[4] = {};
    int linesize[4] = {};
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    int width = 0;
    int height = 0;
    int interlaced = 0;
    int top_field_first = 0;
};

struct TranscodeRun {
    const ConversionInput* input = nullptr;
    ConversionReporter* reporter = nullptr;
    _JOB_OPTIONS* job = nullptr;
    AVFormatContext* container = nullptr;  // also the job's output_files[0]
    std::vector<std::unique_ptr<_OUTPUT_STREAM>> streams;
    std::vector<ConversionClip> ranges;
    std::unique_ptr<OutputDescriptor> written;  // how the container writes it
    ProtectedFiles protect;                // the source's files, never an output
    std::vector<std::unique_ptr<PassLog>> pass_logs;
    std::vector<std::string> messages;     // every box text, in order (the engine's too)
    bool error_shown = false;              // the run showed an error box of its own
    int pcm_rate = 44100;                  // the title decoder's output rate

    // -- the loop's clock --------------------------------------------------------------
    int64_t clock = 0;                     // microseconds
    bool audio_start = true;
    bool failed = false;
    double missing_seconds = 0;            // of the ranges, that the source's data does not cover

    // -- scratch kept for the run -----------------------------------------------------------
    std::vector<int16_t> pcm;              // the picture's PCM after the volume
    std::vector<int16_t> silence_scratch;  // start-of-run silence in front of the PCM
    std::vector<uint8_t> deinterlaced;
};

// Shows an "ERROR" box through the worker.
void RunError(TranscodeRun& run, const std::string& text);
// Shows a "WARNING" box through the worker.
void RunWarning(TranscodeRun& run, const std::string& text);
double GetClockSeconds(const TranscodeRun& run);

// transcoder_job.cpp
void PrepareJob(_JOB_OPTIONS* job);
std::array<int, 3> PadColourToYuv(uint32_t rgb);
// False on an entry that is not three integers.
bool ParseRcOverride(const std::string& text, std::vector<RcOverride>* overrides);
// One picture's step of the run's clock at the target rate, truncated to
// whole microseconds (40000 at 25 fps, 33366 at 30000/1001).
int64_t FramePeriodMicroseconds(int frame_rate_choice);

// transcoder_output.cpp
void OpenOutputFile(TranscodeRun& run);
// The rate of a zero-ended list nearest to `wanted`; `wanted` without a list.
AVRational NearestListedRate(const AVRational* rates, AVRational wanted);
void AddVideoStream(TranscodeRun& run);
void AddAudioStream(TranscodeRun& run);

// What the end of a run left.
struct KeptOutput {
    std::string path;                 // empty: nothing kept
    std::string not_replaced_reason;  // kept beside the name asked: why
    std::string thumbnail_path;       // the PSP thumbnail written, if any
    bool thumbnail_failed = false;    // the job asked for one and it was not written
    bool log_failed = false;          // a first pass's log could not be written
};
// Finishes the file. A run that did not fail keeps it: the written file
// and, when the job asks for one, its PSP thumbnail are put in place as
// one pair (PlaceOutput), replacing what is there only for a complete run
// the user agreed to. A failed run's files are removed. The two-pass logs
// go the same way (FinishPassLogs).
KeptOutput CloseOutputFile(TranscodeRun& run, ConversionEnd end);

// transcoder_setup.cpp
// Steps after opening: stream state, two-pass logs, encoders, header.
bool SetUpStreams(TranscodeRun& run);
// The first pass's logs at the run's end: written and put in place when
// the pass is `complete`, nothing written otherwise. False, the reason
// shown, when a log could not be written.
bool FinishPassLogs(TranscodeRun& run, bool complete);

// transcoder_video.cpp
void PreprocessFrame(TranscodeRun& run, RunPicture* picture);
void DeinterlacePlane(const uint8_t* source, int source_linesize, uint8_t* target,
                      int target_linesize, int width, int height);
void FillPadBorders(uint8_t* const data[3], const int linesize[3], const std::array<int, 3>& colour,
                    int pad_right, int pad_left, int pad_bottom, int pad_top, int width, int height);
void EncodeVideoFrame(TranscodeRun& run, const RunPicture& picture, _OUTPUT_STREAM& ost);

// transcoder_audio.cpp
void ApplyVolume(int16_t* samples, size_t count, int volume);
void EncodeAudioFrame(TranscodeRun& run, const int16_t* samples, int values, _OUTPUT_STREAM& ost);

// Encodes what the encoder holds back (and, for audio, the FIFO's last
// part frame) and writes it.
void DrainEncoder(TranscodeRun& run, _OUTPUT_STREAM& ost);
// Sends one frame (null: end of stream) and writes every packet it gives.
// False when the encoder refuses the frame or a packet cannot be written;
// the run has then failed with its box shown.
bool SendToEncoder(TranscodeRun& run, _OUTPUT_STREAM& ost, const AVFrame* frame);
// How frames reach the encoders: avcodec_send_frame; tests put an encoder
// that refuses a frame in its place.
extern int (*g_transcoder_send_frame)(AVCodecContext* encoder, const AVFrame* frame);
