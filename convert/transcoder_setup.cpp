// Setting up a run once the container has its streams: how each picture
// reaches its encoder (pass, crop, pad or scale), the audio converter and
// FIFO, the two-pass logs, the encoders and the container header.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "convert/output_placement.h"
#include "convert/output_target.h"
#include "convert/transcoder_state.h"
#include "convert/transcoder_texts.h"
#include "engine/callouts.h"
#include "platform/output_files.h"

using namespace transcoder_text;

namespace {

bool fail_run(TranscodeRun& run, int status, const std::string& text)
{
    if (status)
        run.job->status = status;
    RunError(run, text);
    return false;
}

AVPixelFormat title_pixel_format(int chroma_format)
{
    switch (chroma_format) {
    case kChroma422: return AV_PIX_FMT_YUV422P;
    case kChroma444: return AV_PIX_FMT_YUV444P;
    default: return AV_PIX_FMT_YUV420P;
    }
}

bool set_up_video(TranscodeRun& run, _OUTPUT_STREAM& ost)
{
    const _JOB_OPTIONS& job = *run.job;
    const int W = run.input->width, H = run.input->height;
    const int w = ost.encoder->width, h = ost.encoder->height;
    const bool any_crop = job.crop_top || job.crop_bottom || job.crop_left || job.crop_right;
    const bool any_pad = job.pad_top || job.pad_bottom || job.pad_left || job.pad_right;
    ost.encoding_needed = 1;
    if (w == W && h == H && !any_crop && !any_pad)
        return true;
    if (W - job.crop_left - job.crop_right == w && H - job.crop_top - job.crop_bottom == h) {
        ost.video_crop = 1;
        ost.crop_top = job.crop_top;
        ost.crop_left = job.crop_left;
        return true;
    }
    ost.pad_top = job.pad_top;
    ost.pad_bottom = job.pad_bottom;
    ost.pad_left = job.pad_left;
    ost.pad_right = job.pad_right;
    // Line size = width (alignment 1): the pad painter and the row copies
    // address the planes by the encoder's width.
    const bool pad_only = W + job.pad_left + job.pad_right == w && H + job.pad_top + job.pad_bottom == h;
    if (av_image_alloc(ost.pict_tmp, ost.pict_tmp_linesize, w, h, AV_PIX_FMT_YUV420P, 1) < 0)
        return fail_run(run, 0, pad_only ? kNoMemoryPad : kNoMemoryScale);
    if (pad_only) {
        ost.video_pad = 1;
        return true;
    }
    ost.video_resample = 1;
    const int source_w = W - job.crop_left - job.crop_right;
    const int source_h = H - job.crop_top - job.crop_bottom;
    const int target_w = w - job.pad_left - job.pad_right;
    const int target_h = h - job.pad_top - job.pad_bottom;
    if (source_w > 0 && source_h > 0 && target_w > 0 && target_h > 0)
        ost.resample_ctx = sws_getContext(source_w, source_h, title_pixel_format(run.input->chroma_format),
                                          target_w, target_h, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                          nullptr, nullptr, nullptr);
    if (!ost.resample_ctx)
        return fail_run(run, 0, kNoMemoryScale);
    return true;
}

// The title decoder's PCM (stereo s16 at its output rate) converted to what
// the encoder takes: its layout, sample format and rate. swresample also
// makes the drift corrections.
bool set_up_audio(TranscodeRun& run, _OUTPUT_STREAM& ost)
{
    AVCodecContext* c = ost.encoder;
    ost.fifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, 8192);
    if (!ost.fifo)
        return fail_run(run, 0, kNoOutputStream);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&ost.audio_resampler, &c->ch_layout, c->sample_fmt, c->sample_rate,
                            &stereo, AV_SAMPLE_FMT_S16, run.pcm_rate, 0, nullptr) < 0)
        return fail_run(run, kStatusCannotResample, kCannotResample);
    // swresample keeps a mix into integer samples within full scale but lets
    // one into floats grow (a mono mix of equal channels 3 dB louder); the
    // same bound for every encoder keeps the level and never clips.
    av_opt_set_double(ost.audio_resampler, "rematrix_maxval", 1.0, 0);
    if (swr_init(ost.audio_resampler) < 0)
        return fail_run(run, kStatusCannotResample, kCannotResample);
    return true;
}

std::string log_file_name(const TranscodeRun& run, int index)
{
    const _JOB_OPTIONS& job = *run.job;
    namespace fs = std::filesystem;
    const fs::path output_folder = fs::path(job.output_path).parent_path();
    const fs::path folder = !run.input->pass_log_folder.empty() ? fs::path(run.input->pass_log_folder)
                            : output_folder.empty()              ? fs::path(".")
                                                                 : output_folder;
    const std::string prefix = job.pass_log_prefix.empty() ? "ffmpeg2pass" : job.pass_log_prefix;
    char name[1024];
    std::snprintf(name, sizeof name, "%s-%d.log", prefix.c_str(), index);
    return (folder / name).string();
}

// Why the first pass may not write its log at `name`, or empty. The log is
// judged like any output, but keeps its name (the second pass reads it
// there): an earlier log is replaced, anything else there refuses it.
std::string log_refusal(const TranscodeRun& run, const std::string& name)
{
    const OutputVerdict verdict = JudgeOutputFile(name, run.protect);
    const OutputAction action =
        DecideOutput(verdict, {OutputSituation::Question::NobodyToAsk, true}).action;
    return action == OutputAction::Go || action == OutputAction::Replace ? std::string() : verdict.reason;
}

// A statistics line is about 150 bytes a picture: ten hours at 60 pictures
// a second stay far below this. Anything larger is not a log of ours.
constexpr off_t kLargestPassLog = off_t(512) << 20;

// The first pass's log may be written at `name`: the name is judged as at
// the run's end, and a file is made and removed beside it at once, so that
// a folder that takes no file fails the run before its work. Empty, or why
// not.
std::string pass_log_refusal(const TranscodeRun& run, const std::string& name)
{
    std::string refusal = log_refusal(run, name);
    if (!refusal.empty())
        return refusal;
    if (!PrivateFile::Beside(name).is_open())
        return std::strerror(errno);
    return {};
}

// A second pass's log: a file the run did not write, opened like any input
// -- never through a link, never a fifo, a device or a folder (which would
// hang the run or fill its memory), and of a size a log can have. The
// statistics, or false with `why` said.
bool read_pass_log(const std::string& name, std::string* statistics, std::string* why)
{
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat file {};
    if (descriptor < 0 || ::fstat(descriptor, &file) != 0) {
        const int error = errno;
        struct stat there {};
        *why = error == ELOOP && ::lstat(name.c_str(), &there) == 0 && S_ISLNK(there.st_mode)
                   ? TextWith(kOutputIsLink, name)
                   : TextWith(kLogUnreadable, name, std::strerror(error));
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
    const auto close_refusing = [&](const std::string& reason) {
        ::close(descriptor);
        *why = reason;
        return false;
    };
    if (S_ISDIR(file.st_mode))
        return close_refusing(TextWith(kOutputIsFolder, name));
    if (!S_ISREG(file.st_mode))
        return close_refusing(TextWith(kOutputNotRegular, name));
    if (file.st_size > kLargestPassLog)
        return close_refusing(TextWith(kLogTooLarge, name));
    statistics->clear();
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return close_refusing(TextWith(kLogUnreadable, name, std::strerror(errno)));
        if (got == 0)
            break;
        statistics->append(block, size_t(got));
        // A file that grows while it is read is no log of a finished pass.
        if (statistics->size() > size_t(kLargestPassLog))
            return close_refusing(TextWith(kLogTooLarge, name));
    }
    ::close(descriptor);
    return true;
}

bool set_up_pass_log(TranscodeRun& run, _OUTPUT_STREAM& ost)
{
    AVCodecContext* c = ost.encoder;
    if (!(c->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
        return true;
    const std::string name = log_file_name(run, ost.index);
    if (c->flags & AV_CODEC_FLAG_PASS1) {
        // Seen as the pass begins, before anything of the run's is beside it.
        struct stat there {};
        const bool earlier_log = ::lstat(name.c_str(), &there) == 0;
        const std::string refusal = pass_log_refusal(run, name);
        if (!refusal.empty())
            return fail_run(run, kStatusCannotCreateLog, TextWith(kCannotWriteLog, refusal));
        auto log = std::make_unique<PassLog>();
        log->name = name;
        log->replace = earlier_log;
        ost.statistics = &log->statistics;
        run.pass_logs.push_back(std::move(log));
        return true;
    }
    std::string text, why;
    if (!read_pass_log(name, &text, &why))
        return fail_run(run, kStatusCannotCreateLog, TextWith(kCannotReadLog, why));
    ost.stats_in = static_cast<char*>(av_malloc(text.size() + 1));
    if (!ost.stats_in)
        return fail_run(run, kStatusNoLogBuffer, kNoLogBuffer);
    std::memcpy(ost.stats_in, text.c_str(), text.size() + 1);
    c->stats_in = ost.stats_in;
    return true;
}

bool open_encoder(TranscodeRun& run, _OUTPUT_STREAM& ost)
{
    if (!ost.codec) {
        char text[256];
        std::snprintf(text, sizeof text, kNoCodec, ost.codec_id);
        return fail_run(run, kStatusNoCodec, text);
    }
    AVCodecContext* c = ost.encoder;
    c->debug = 1;
    if (avcodec_open2(c, ost.codec, &ost.open_options) < 0) {
        char text[512];
        std::snprintf(text, sizeof text, kCannotOpenCodec, ost.codec->name);
        return fail_run(run, kStatusCannotOpenCodec, text);
    }
    c->debug = 0;
    if (avcodec_parameters_from_context(ost.stream->codecpar, c) < 0)
        return fail_run(run, 0, kNoMemory);
    ost.stream->time_base = c->time_base;
    run.job->extra_size += c->extradata_size;
    return true;
}

// Why the header was not written: the system's reason when its bytes could
// not be (a full disk, a file-size limit), else the muxer refused the
// streams' parameters.
std::string header_failure(const TranscodeRun& run, int error)
{
    const int write_error = run.container->pb ? run.container->pb->error : 0;
    if (write_error < 0)
        return WriteFailedText(write_error);
    for (const int system_error : {EIO, ENOSPC, EFBIG, EDQUOT, EROFS, EPIPE, EBADF, EACCES, EPERM})
        if (error == AVERROR(system_error))
            return WriteFailedText(error);
    return kCannotWriteHeader;
}

// Puts FFmpeg's default log callback back when the scope ends.
struct LogCallbackScope {
    explicit LogCallbackScope(CodecLogFn sink) { av_log_set_callback(sink ? sink : av_log_default_callback); }
    ~LogCallbackScope() { av_log_set_callback(av_log_default_callback); }
};

}  // namespace

bool FinishPassLogs(TranscodeRun& run, bool complete)
{
    for (auto& ost : run.streams)
        ost->statistics = nullptr;
    bool all_written = true;
    for (const auto& log : run.pass_logs) {
        // Only a complete pass has a log the second pass can use; an
        // earlier log stays as it was. An encoder that kept no statistics
        // (audio) leaves no file.
        if (!complete || log->statistics.empty())
            continue;
        // What came to the name during the run is judged again.
        std::string refusal = log_refusal(run, log->name);
        PrivateFile file;
        if (refusal.empty() &&
            (!WriteWholeFileBeside(log->name, log->statistics.data(), log->statistics.size(), &file) ||
             !KeepWrittenFileAtItsName(&file, log->name)))
            refusal = std::strerror(errno);
        PlaceFailure failure;
        if (refusal.empty() && !PlaceFiles({PlacementOf(file, log->name)}, log->replace, &failure)) {
            // An earlier log that could not be put back is said, not removed.
            const int error = errno;
            const std::string kept = EarlierFilesKeptText(failure);
            if (failure.placed(log->name))
                RunWarning(run, kept.substr(1));
            else if (kept.empty())
                refusal = std::strerror(error);
            else
                // Appended, not "." + the text: GCC 12 at -O2 warns falsely
                // (-Wrestrict) on a literal plus a temporary string.
                refusal.append(std::strerror(error)).append(".").append(kept, 0, kept.size() - 1);
        }
        if (!refusal.empty()) {
            all_written = false;
            RunError(run, TextWith(kLogNotWritten, log->name, refusal));
        }
    }
    run.pass_logs.clear();
    return all_written;
}

bool SetUpStreams(TranscodeRun& run)
{
    for (auto& ost : run.streams) {
        if (ost->encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (!set_up_video(run, *ost))
                return false;
        } else if (ost->encoder->codec_type == AVMEDIA_TYPE_AUDIO) {
            ost->encoding_needed = 1;
        } else {
            return fail_run(run, 0, kUnknownError);
        }
    }
    for (auto& ost : run.streams)
        if (!set_up_pass_log(run, *ost))
            return false;
    {
        // The codec log holds what the encoders say while they open and the
        // header is written, nothing of the frame loop.
        LogCallbackScope log(run.input->codec_log);
        for (auto& ost : run.streams)
            if (!open_encoder(run, *ost))
                return false;
        const int header = avformat_write_header(run.container, nullptr);
        if (header < 0)
            return fail_run(run, kStatusCannotWriteHeader, header_failure(run, header));
    }
    for (auto& ost : run.streams)
        if (ost->encoder->codec_type == AVMEDIA_TYPE_AUDIO && !set_up_audio(run, *ost))
            return false;
    // Each conversion may show each engine error once.
    LastErrorText.clear();
    return true;
}
