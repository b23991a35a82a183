// The transcoder: one conversion run from the open title to a finished
// output file. It merges the checked clips into ranges, opens the output
// container and encoders the job describes, decodes every range through the
// title decoder, encodes picture by picture with the audio that belongs to
// it, and closes the file (and writes its PSP thumbnail).
//
// The run knows nothing of windows: it reads what the convert window knows
// about the open title from a ConversionInput, and reports through a
// ConversionReporter that the conversion worker implements.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/clip_ranges.h"
#include "convert/job_options.h"
#include "engine/dvd_title.h"
#include "engine/frame_info.h"

// How a run ended. Only a complete run may close an automatic window. The
// windows end a source with the last three when no run took place: its
// title could not be opened, the user kept the file at the output's name,
// or a stopped batch did not come to it.
enum class ConversionEnd { Complete, Incomplete, Stopped, Failed, NotOpened, Skipped, NotRun };

// What the run tells the window. Every call is synchronous: the run waits
// for it to return before it decodes the next picture.
class ConversionReporter {
public:
    virtual ~ConversionReporter() = default;
    // A message box shown on the window's thread; returns the pressed button.
    virtual int message_box(const char* text, const char* caption, unsigned type) = 0;
    // The number of pictures the run will convert (WM_CLIP_TOTAL).
    virtual void clip_total(int /*frames*/) {}
    // A picture to show (WM_CLIP_PREVIEW): the decoded planes at the coded
    // size, valid only during the call, and the status text.
    virtual void preview(const _FRAME_INFO& /*frame*/, int /*width*/, int /*height*/,
                         const char* /*text*/) {}
    // Where the picture delivered last stands in the title's time, as the
    // run's pictures (the gauge) and the trackbar position 0..500
    // (WM_CLIP_PROGRESS): past a gap both count the time it took.
    virtual void progress(int /*frames_done*/, int /*position*/) {}
    // WM_CLIP_STATE; sent as (1, "Convert complete") when the run completes.
    virtual void state(int /*state*/, const char* /*text*/) {}
    // The source became readable or unreadable; the window switches its
    // navigation controls on the GUI thread.
    virtual void source_open(bool /*open*/) {}
    // Read after every picture.
    virtual bool stop_requested() { return false; }
};

using CodecLogFn = void (*)(void* context, int level, const char* format, va_list args);

// What the convert window knows when it starts a run.
struct ConversionInput {
    _JOB_OPTIONS* job = nullptr;           // the source's job; its counters are written
    std::vector<ConversionClip> clips;     // the window's clip list, in list order
    // The open title.
    int frame_rate_choice = kFrameRateDefault;  // index into FrameRateTable
    int width = 0;                         // coded size
    int height = 0;
    int chroma_format = kChroma420;
    double title_seconds = 0;
    int preview_interval = 25;             // pictures between previews; 0: none
    // How to open the title again once the decoder has closed it (end of
    // data or read errors); null: a range that finds the title closed is
    // counted as missing and the run moves on to the next range.
    const TitleOpenArgs* reopen = nullptr;
    // The user agreed that a complete output replaces the file already at
    // job->output_path. Without it, and for any end but Complete, an
    // existing file is never replaced: the output gets the next unique
    // name beside it (the " (2)" rule).
    bool replace_existing = false;
    // The files the window read besides job->source_path (the VOB parts).
    // With the source they give the protected files (ProtectedFilesOf):
    // refused as output by identity, not by spelling.
    std::vector<std::string> input_files;
    // Where the two-pass logs go; empty: the output file's folder.
    std::string pass_log_folder;
    // Installed as the FFmpeg log callback while the encoders open and the
    // header is written; null: FFmpeg's default callback.
    CodecLogFn codec_log = nullptr;
};

struct ConversionResult {
    ConversionEnd end = ConversionEnd::Failed;
    int frames_done = 0;          // decoded pictures taken
    int video_frames = 0;         // pictures sent to the video encoder
    int64_t audio_samples = 0;    // samples per channel sent to the audio encoder
    // The file the run left; empty when nothing is kept. It is the name
    // asked unless something there was kept: then the first free " (2)"
    // name beside it -- after a Stop or an incomplete run, and also after a
    // complete one when what is there may not be replaced.
    std::string output_path;
    // Why a kept output is not at the name asked (the reason of the
    // verdict on that name, or of the failed replacing rename); empty when
    // it is there or nothing was kept.
    std::string not_replaced_reason;
    // The PSP thumbnail written beside output_path; empty when none.
    std::string thumbnail_path;
    // Every text the run showed in a box (errors and warnings), in order.
    std::vector<std::string> messages;
    // Seconds of the ranges the source's data did not cover (unreadable,
    // zeroed or garbage sectors, files ending early, a range not reached);
    // above 0 only for an incomplete run.
    double missing_seconds = 0;
};

ConversionResult RunConversion(const ConversionInput& input, ConversionReporter& reporter);

