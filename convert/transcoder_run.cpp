// A whole conversion run: preparation, the loop over the ranges, the end of
// the file and the clean-up that every way out of the run goes through.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "convert/clip_list.h"
#include "convert/transcoder_state.h"
#include "convert/transcoder_texts.h"
#include "engine/callouts.h"
#include "engine/demux/demux.h"
#include "engine/dvd_internal.h"
#include "engine/engine_globals.h"
#include "engine/io/read_gaps.h"
#include "engine/io/reading_session.h"

using namespace transcoder_text;

_OUTPUT_STREAM::~_OUTPUT_STREAM()
{
    av_audio_fifo_free(fifo);
    if (resampled)
        av_freep(&resampled[0]);
    av_freep(&resampled);
    av_freep(&pict_tmp[0]);
    sws_freeContext(resample_ctx);
    sws_freeContext(convert_ctx);
    swr_free(&audio_resampler);
    av_dict_free(&open_options);
    if (encoder)
        encoder->stats_in = nullptr;  // ours, freed below
    avcodec_free_context(&encoder);
    av_free(stats_in);
}

void RunError(TranscodeRun& run, const std::string& text)
{
    run.error_shown = true;
    run.messages.push_back(text);
    run.reporter->message_box(text.c_str(), kErrorCaption, MB_OK | MB_ICONERROR);
}

void RunWarning(TranscodeRun& run, const std::string& text)
{
    run.messages.push_back(text);
    run.reporter->message_box(text.c_str(), kWarningCaption, MB_OK | MB_ICONWARNING);
}

namespace {

// The engine's boxes raised by the run: shown through the run's reporter
// like its own, and kept among its texts.
int engine_box(void* context, const char* text, const char* caption, unsigned type)
{
    TranscodeRun& run = *static_cast<TranscodeRun*>(context);
    run.messages.push_back(text);
    return run.reporter->message_box(text, caption, type);
}

}  // namespace

double GetClockSeconds(const TranscodeRun& run) { return double(run.clock) * 1e-6; }

namespace {

AVPixelFormat title_format(int chroma_format)
{
    switch (chroma_format) {
    case kChroma422: return AV_PIX_FMT_YUV422P;
    case kChroma444: return AV_PIX_FMT_YUV444P;
    default: return AV_PIX_FMT_YUV420P;
    }
}

RunPicture picture_of(const _FRAME_INFO& frame, int width, int height, int chroma_format)
{
    RunPicture p;
    p.format = title_format(chroma_format);
    p.width = width;
    p.height = height;
    p.data[0] = frame.y;
    p.data[1] = frame.u;
    p.data[2] = frame.v;
    const int chroma_width = chroma_format == kChroma444 ? width : (width + 1) / 2;
    p.linesize[0] = width;
    p.linesize[1] = p.linesize[2] = chroma_width;
    return p;
}

class ConversionLoop {
public:
    ConversionLoop(TranscodeRun& run, ConversionResult& result) : run_(run), result_(result) {}

    // A range that cannot be reached or read is skipped, and one the source
    // ends inside is cut short; what they miss is counted and the run goes
    // on with the next range.
    ConversionEnd run_ranges(int total)
    {
        const ConversionInput& input = *run_.input;
        // A title shorter than one frame still divides the trackbar.
        title_frames_ = std::max(SecondsToFrames(input.title_seconds, input.frame_rate_choice), 1);
        total_ = total;
        for (const ConversionClip& range : run_.ranges) {
            const int frames = SecondsToFrames(range.end_second - range.start_second, input.frame_rate_choice);
            const int first = SecondsToFrames(range.start_second, input.frame_rate_choice);
            if (range_frames_ > 0)
                frames_before_ += range_frames_;
            range_frames_ = frames;
            passed_ = {};
            holes_ = 0;
            tail_ = {};
            head_ = {};
            if (!seek(range)) {
                // A seek broken off by a Stop ends the run as stopped.
                if (run_.reporter->stop_requested())
                    return ConversionEnd::Stopped;
                run_.missing_seconds += range.end_second - range.start_second;
                continue;
            }
            const bool error_before = dvd_title_ended_by_error() != 0;
            int j = 0;
            while (j < frames) {
                const Step step = one_picture(range, j, first);
                if (step == Step::Failed)
                    return ConversionEnd::Failed;
                if (step == Step::RangeEnded)
                    break;
                // A Stop also makes the reader give up: the range ends as
                // stopped, not as short.
                if (step == Step::SourceEnded) {
                    if (run_.reporter->stop_requested())
                        return ConversionEnd::Stopped;
                    break;
                }
                ++j;
                if (run_.reporter->stop_requested())
                    return ConversionEnd::Stopped;
            }
            // Nominal pictures past the title's end were never there to lose.
            const double to_end = std::min(range.end_second, std::max(input.title_seconds, range.start_second));
            const int expected = std::min(frames, SecondsToFrames(to_end - range.start_second, input.frame_rate_choice));
            run_.missing_seconds += missing_in(range, expected, j, j < frames, !error_before && dvd_title_ended_by_error());
        }
        return ConversionEnd::Complete;
    }

private:
    enum class Step { Done, SourceEnded, RangeEnded, Failed };

    // What the output lacks of `range`, counted from the pictures the run
    // delivered (`delivered` of the `expected` the title holds of it).
    // Inside the range it is the holes between the delivered pictures' own
    // time stamps: a gap's pictures and those that could not be decoded
    // without what it held. A range cut short by lost data also lacks every
    // picture it did not get (its tail, its head); one whose data simply
    // ends before its nominal time with nothing lost (rate conversion, cells
    // longer than their pictures) is whole. Less than two pictures of the
    // source on the whole range is no loss (the decoder bridges it); but a
    // stretch that could not be read at all has shown the read-error box
    // (as has a decoding fault that ended the title), counts a picture at
    // least, and one picture is then enough. (A range the seek could not
    // reach lacks its whole length, counted where the seek fails; one
    // reached always gets a picture unless it is shorter than one, and then
    // it has none to lack.)
    double missing_in(const ConversionClip& range, int expected, int delivered, bool cut_short,
                      bool ended_by_error) const
    {
        const double seconds = range.end_second - range.start_second;
        const double picture = 1.0 / (g_source_frame_rate > 0 ? g_source_frame_rate : 25.0);
        bool unreadable = false;
        bool lost = ended_by_error;
        // A gap in the range's data that its time map places past the
        // range's end (a loose file's lost tail) still says data was lost.
        bool gap_in_data = false;
        ReadGap gap;
        for (int32_t i = 0; dvd_read_gap(i, &gap); ++i) {
            gap_in_data = gap_in_data || gap.end_sector < 0 || gap.end_sector > range.start_sector;
            double from = 0;
            if (gap_seconds(gap, range, &from) <= 0)
                continue;
            lost = true;
            unreadable = unreadable || gap.unreadable;
        }
        // The navigation's end counts only where data was lost: an intact
        // title's last VOBU may end with its sound, well after its last
        // picture.
        lost = lost || (cut_short && gap_in_data && navigation_says_more(picture));
        double missing = holes_ + lost_head(range);
        // What could not be read at all has shown the read-error box: it
        // costs a picture at least. Its bytes' share of the cells' time is
        // no measure of what it held (still and busy stretches differ), so
        // beyond that the pictures speak.
        if (unreadable)
            missing = std::max(missing, picture);
        if (cut_short && lost) {
            const double period = FramePeriodMicroseconds(run_.input->frame_rate_choice) * 1e-6;
            missing = std::max(missing, std::max(expected - delivered, 0) * period);
            if (ended_by_error)
                missing = std::max(missing, picture);
        }
        const double threshold = unreadable || ended_by_error ? picture : 2 * picture;
        return missing >= threshold - 1e-9 ? std::min(missing, seconds) : 0;
    }

    // What a range whose first sectors were lost lacks before its first
    // picture delivered (no stamps before it to measure a hole by): from
    // where its VOB's navigation says the video starts, for a range from
    // the title's start; else (a range placed inside the title by its
    // sectors' share, a file without navigation packs) the time of that
    // first gap by the source's clock or the cells' map.
    double lost_head(const ConversionClip& range) const
    {
        ReadGap gap;
        if (!dvd_read_gap(0, &gap) || gap.first_sector > range.start_sector)
            return 0;
        if (range.start_second <= 0 && head_.first_stamp >= 0 && head_.vob_start >= 0)
            return std::max(head_.first_stamp - head_.vob_start, 0.0);
        double from = 0;
        return gap_seconds(gap, range, &from);
    }

    // A VOB's navigation packs say where its video ends: a range cut short
    // well before that end lost its tail, though the file just stopped (a
    // loose VOB cut short). The last picture's own display time, and its
    // rate conversion and the cells' rounding of the end, allow three and a
    // half pictures in all.
    bool navigation_says_more(double picture) const
    {
        constexpr double kPicturesAtTheEnd = 2.5;
        return tail_.navigation_end >= 0 && tail_.last_stamp >= 0 &&
               tail_.navigation_end - tail_.last_stamp > (1 + kPicturesAtTheEnd) * picture;
    }

    // The seconds of `range` one gap took, and where it begins in the
    // title's time (`from`).
    static double gap_seconds(const ReadGap& gap, const ConversionClip& range, double* from)
    {
        *from = dvd_read_map_time(gap.first_sector);
        const double to = dvd_read_map_time(gap.end_sector < 0 ? INT32_MAX : gap.end_sector);
        const double start = std::max(*from, range.start_second);
        const double end = std::min(to, range.end_second);
        if (end <= start)
            return 0;
        // A clock that jumps by more than the range is no measure (a new
        // clock base inside the gap).
        const double clocked = dvd_read_gap_clock_seconds(gap);
        if (start == *from && end == to && clocked >= 0 && clocked <= range.end_second - range.start_second)
            return clocked;
        return end - start;
    }

    // Where the picture after `delivered` pictures of the range stands in
    // the title: the gaps the pictures have got past count their time, so
    // that the window's slider, time box and gauge read the picture's time,
    // not the pictures delivered. The log grows in reading order, ahead of
    // the pictures: a gap counts once the pictures reach where it begins,
    // and only once it has closed.
    int passed_gap_frames(const ConversionClip& range, int delivered)
    {
        const int choice = run_.input->frame_rate_choice;
        const double at = range.start_second + delivered * FramePeriodMicroseconds(choice) * 1e-6;
        ReadGap gap;
        while (dvd_read_gap(passed_.next, &gap) && gap.end_sector >= 0) {
            double from = 0;
            const double lost = gap_seconds(gap, range, &from);
            if (from > at + passed_.seconds)
                break;
            passed_.seconds += lost;
            ++passed_.next;
        }
        return SecondsToFrames(passed_.seconds, choice);
    }

    void report_source(bool open)
    {
        if (open != source_open_) {
            source_open_ = open;
            run_.reporter->source_open(open);
        }
    }

    // The decoder closes the title at the end of its data and after read
    // errors; a later range opens it again before seeking. The range's
    // first picture is the one shown at its start, wherever its group of
    // pictures begins.
    bool seek(const ConversionClip& range)
    {
        if (!dvd_title_is_open()) {
            TitleOpenResult reopened;
            if (!run_.input->reopen || !dvd_open_title(*run_.input->reopen, &reopened)) {
                report_source(false);
                if (!reopen_failed_) {
                    reopen_failed_ = true;
                    RunError(run_, kCannotReopen);
                }
                return false;
            }
        }
        const std::string shown_before = LastErrorText;
        const bool open = dvd_seek_time(range.start_sector, range.start_second) != 0;
        report_source(open);
        if (!open) {
            // The title decoder shows its seek error unless it showed the
            // same text last; then the run says it.
            if (LastErrorText == shown_before && !run_.reporter->stop_requested())
                RunError(run_, GetEngineMessage(kMsgSeekError));
            return false;
        }
        dvd_set_bulk_read(1);
        return true;
    }

    // A count of the run's pictures as the gauge can show it.
    int within_total(int frames) const { return total_ > 0 ? std::min(frames, total_) : frames; }

    Step one_picture(const ConversionClip& range, int j, int first)
    {
        const ConversionInput& input = *run_.input;
        _JOB_OPTIONS& job = *run_.job;
        _FRAME_INFO frame;
        int32_t width = 0, height = 0, values = 0;
        const int16_t* pcm = nullptr;
        const bool delivered = dvd_get_next_frame(&frame, &width, &height, &pcm, &values) != 0;
        report_source(delivered);
        // The title decoder has shown its own box for a read error and
        // closed the title; the range ends there.
        if (!delivered)
            return Step::SourceEnded;
        if (!head_.delivered) {
            head_.delivered = true;
            head_.first_stamp = frame.own_stamp;
        }
        // A range ends where its own pictures end: a picture that a hole
        // has carried past the range's end belongs to the next range, and
        // so does the part of the hole past that end; so do the pictures
        // after a hole inside the range, which its count of frames would
        // take in for the ones the hole cost. (The title's last range ends
        // with its data.)
        const double hole = frame.missing_before - holes_;
        if (frame.missing_before > 0 && frame.stamp >= 0 && frame.stamp >= range.end_second &&
            range.end_second < input.title_seconds) {
            holes_ += std::clamp(range.end_second - (frame.stamp - hole), 0.0, hole);
            return Step::RangeEnded;
        }
        if (head_.vob_start < 0)
            if (const VobTimes vob = ps_first_vob_times(); vob.start_ms >= 0)
                head_.vob_start = ps_elapsed_seconds() + double(vob.start_ms) * 1e-3;
        holes_ = frame.missing_before;
        // Read while the title is open: the navigation's end with the
        // seconds of the cells before its VOB, on the pictures' clock.
        if (frame.own_stamp >= 0)
            tail_.last_stamp = frame.own_stamp;
        if (const VobTimes vob = ps_last_vob_times(); vob.end_ms >= 0)
            tail_.navigation_end = ps_elapsed_seconds() + double(vob.end_ms) * 1e-3;
        const bool has_picture = dvd_get_decode_mode() != kDecodeAudioOnly && frame.y;
        if (has_picture && av_image_check_size(unsigned(width), unsigned(height), 0, nullptr) < 0) {
            char text[128];
            std::snprintf(text, sizeof text, kBadPictureSize, width, height);
            RunError(run_, text);
            return Step::Failed;
        }
        RunPicture picture = picture_of(frame, width, height, input.chroma_format);
        // The scalers were made for the title's size; a picture of another
        // size is not fed to them.
        const bool usable = has_picture && width == input.width && height == input.height;
        if (usable)
            PreprocessFrame(run_, &picture);
        run_.pcm.assign(pcm, pcm + std::max(values, 0));
        ApplyVolume(run_.pcm.data(), run_.pcm.size(), job.audio_volume);
        for (auto& ost : run_.streams) {
            if (ost->encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
                if (usable)
                    EncodeVideoFrame(run_, picture, *ost);
            } else if (ost->encoder->codec_type == AVMEDIA_TYPE_AUDIO) {
                EncodeAudioFrame(run_, run_.pcm.data(), int(run_.pcm.size()), *ost);
            }
            if (run_.failed)
                return Step::Failed;
        }
        run_.clock += FramePeriodMicroseconds(input.frame_rate_choice);
        const int passed = passed_gap_frames(range, j);
        if (input.preview_interval > 0 && has_picture && j % input.preview_interval == 0) {
            char text[96];
            std::snprintf(text, sizeof text, kConvertingFrame, within_total(frames_before_ + j + passed), total_);
            run_.reporter->preview(frame, width, height, text);
        }
        ++result_.frames_done;
        run_.reporter->progress(within_total(frames_before_ + j + 1 + passed),
                                int(std::min<int64_t>(int64_t(j + 1 + first + passed) * 500 / title_frames_, 500)));
        return Step::Done;
    }

    TranscodeRun& run_;
    ConversionResult& result_;
    int title_frames_ = 1;
    int total_ = 0;
    int frames_before_ = 0;     // the nominal pictures of the ranges before this one
    int range_frames_ = 0;
    struct {
        int32_t next = 0;       // the first gap of the log the pictures have not got past
        double seconds = 0;     // what the gaps got past took
    } passed_;
    // The holes before the range's last picture delivered: the frame queue
    // counts them from the range's seek, which empties its count.
    double holes_ = 0;
    struct {
        bool delivered = false;     // the range has delivered a picture
        double first_stamp = -1;    // of the range's first picture delivered
        double vob_start = -1;      // where the first VOB read says its video starts
    } head_;
    struct {
        double last_stamp = -1;     // of the range's last picture delivered
        double navigation_end = -1; // where the VOB read last says its video ends
    } tail_;
    bool source_open_ = true;
    bool reopen_failed_ = false;
};

bool finish_file(TranscodeRun& run)
{
    for (auto& ost : run.streams)
        DrainEncoder(run, *ost);
    if (run.failed)
        return false;
    const int written = av_write_trailer(run.container);
    if (written < 0) {
        RunError(run, WriteFailedText(written));
        return false;
    }
    // The last bytes go out of FFmpeg's buffer; the run's end flushes them
    // to the disk.
    if (run.container->pb) {
        avio_flush(run.container->pb);
        if (run.container->pb->error < 0) {
            RunError(run, WriteFailedText(run.container->pb->error));
            return false;
        }
    }
    return true;
}

// Minutes and seconds of a missing time, rounded up: a part of a second
// is a second, so that something missing never reads as nothing.
std::string minutes_seconds(double seconds)
{
    // A time that is whole but for the doubles' last digits stays whole.
    const int64_t whole = int64_t(std::ceil(std::max(seconds, 0.0) - 1e-6));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
    return text;
}

bool has_stream(const TranscodeRun& run, AVMediaType type)
{
    for (const auto& ost : run.streams)
        if (ost->encoder->codec_type == type)
            return true;
    return false;
}

ConversionEnd run_body(TranscodeRun& run, ConversionResult& result)
{
    _JOB_OPTIONS& job = *run.job;
    MergeCheckedClips(run.input->clips, &run.ranges);
    PrepareJob(&job);
    run.pcm_rate = dvd_pcm_rate();
    // There is no source stream to copy from: a "copy" codec is refused as
    // the missing codec it is.
    if ((job.video_stream_copy && !job.video_disable) || (job.audio_stream_copy && !job.audio_disable)) {
        job.status = kStatusNoCodec;
        char text[64];
        std::snprintf(text, sizeof text, kNoCodec, 0);
        RunError(run, text);
        return ConversionEnd::Failed;
    }
    OpenOutputFile(run);
    if (job.status || !SetUpStreams(run))
        return ConversionEnd::Failed;
    double seconds = 0;
    for (const ConversionClip& range : run.ranges)
        seconds += range.end_second - range.start_second;
    const int total = SecondsToFrames(seconds, run.input->frame_rate_choice);
    run.reporter->clip_total(total);
    const int64_t audio_before = dvd_source_audio_samples();
    ConversionLoop loop(run, result);
    ConversionEnd end = loop.run_ranges(total);
    const bool source_audio = dvd_source_audio_samples() != audio_before;
    if (end == ConversionEnd::Failed || !finish_file(run))
        return ConversionEnd::Failed;
    // An output without a picture or a sample is no output at all.
    if (result.frames_done == 0) {
        // After the run's own error (the source not opened again) that one
        // says it; the decoder's boxes do not say that nothing was kept.
        if (!run.error_shown)
            RunError(run, kNothingConverted);
        return ConversionEnd::Failed;
    }
    const bool has_video = has_stream(run, AVMEDIA_TYPE_VIDEO);
    // The decoder fills in silence where the chosen track has no sound.
    if (!source_audio && has_stream(run, AVMEDIA_TYPE_AUDIO)) {
        if (!has_video) {
            RunError(run, kNoAudioTrack);
            return ConversionEnd::Failed;
        }
        RunWarning(run, kSilentOutput);
    }
    if (end == ConversionEnd::Complete && run.missing_seconds > 0) {
        char text[2048];
        // The length by the one rule of every length shown; what is missing
        // never reads as more than all of it.
        const int length = WholeSeconds(seconds);
        const double missing = length > 0 ? std::min(run.missing_seconds, double(length)) : run.missing_seconds;
        std::snprintf(text, sizeof text, kIncomplete, minutes_seconds(missing).c_str(),
                      minutes_seconds(length).c_str());
        RunWarning(run, text);
        result.missing_seconds = run.missing_seconds;
        end = ConversionEnd::Incomplete;
    }
    return end;
}

}  // namespace

ConversionResult RunConversion(const ConversionInput& input, ConversionReporter& reporter)
{
    TranscodeRun run;
    run.input = &input;
    run.reporter = &reporter;
    run.job = input.job;
    ConversionResult result;
    SetThreadBoxRoute(engine_box, &run);
    try {
        result.end = run_body(run, result);
    } catch (const std::bad_alloc&) {
        result.end = ConversionEnd::Failed;
        RunError(run, kNoMemory);
    } catch (...) {
        result.end = ConversionEnd::Failed;
        RunError(run, kUnknownError);
    }
    // Every way out comes here: the reader, the streams, the file.
    dvd_set_bulk_read(0);
    for (const auto& ost : run.streams) {
        if (ost->encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            result.video_frames += ost->frame_number;
        else if (ost->encoder->codec_type == AVMEDIA_TYPE_AUDIO)
            result.audio_samples += ost->sync_pts;
    }
    run.streams.clear();
    const KeptOutput kept = CloseOutputFile(run, result.end);
    result.output_path = kept.path;
    result.not_replaced_reason = kept.not_replaced_reason;
    result.thumbnail_path = kept.thumbnail_path;
    if (result.output_path.empty())
        result.end = ConversionEnd::Failed;
    else if ((kept.thumbnail_failed || kept.log_failed) && result.end == ConversionEnd::Complete)
        result.end = ConversionEnd::Incomplete;
    av_log_set_callback(av_log_default_callback);
    if (result.end == ConversionEnd::Complete)
        reporter.state(1, kConvertComplete);
    SetThreadBoxRoute(nullptr, nullptr);
    result.messages = run.messages;
    return result;
}
