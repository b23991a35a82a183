// Runs over the fixture title: what the window is told, stopping halfway,
// clips, dropping and repeating pictures, the codec log, two passes, and
// audio that starts late.
#include <atomic>
#include <cmath>
#include <fstream>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"

namespace fs = std::filesystem;

namespace {

TEST(TranscoderRun, WindowHearsTotalPreviewsProgressAndCompletion)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("window");
    _JOB_OPTIONS job = profile_job("WAV Format", (folder / "film.wav").string());
    ConversionInput input = source.input(&job);
    // With a preview every 10 frames, a 50-frame title gives previews at frames 0, 10, 20, 30 and
    // 40, none at 50.
    input.preview_interval = 10;
    RecordingReporter reporter;
    const ConversionResult result = RunConversion(input, reporter);
    EXPECT_EQ(result.end, ConversionEnd::Complete);
    EXPECT_EQ(reporter.totals, std::vector<int>{50});
    EXPECT_EQ(reporter.previews, (std::vector<std::string>{"Converting frame 0 / 50", "Converting frame 10 / 50",
                                                           "Converting frame 20 / 50", "Converting frame 30 / 50",
                                                           "Converting frame 40 / 50"}));
    ASSERT_EQ(reporter.progress_frames.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(reporter.progress_frames[size_t(i)], i + 1);
        // Positions run on a scale of 500: frame i + 1 of 50 sits at (i + 1) * 500 / 50, so the
        // last report is 500.
        EXPECT_EQ(reporter.positions[size_t(i)], (i + 1) * 500 / 50);
    }
    EXPECT_EQ(reporter.states, std::vector<std::string>{"1 Convert complete"});
    EXPECT_TRUE(reporter.source_changes.empty());  // open all along
    source.close();
}

TEST(TranscoderRun, StopHalfwayLeavesAPlayableFileOfThePartDone)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("stop");
    const std::string output = (folder / "film.mp4").string();
    _JOB_OPTIONS job = profile_job("MPEG-4 Video Format", output);
    RecordingReporter reporter;
    // stop_requested turns true once 25 progress reports are recorded, so exactly 25 pictures are
    // converted and the output lasts about a second at 25 per second.
    reporter.stop_after = 25;
    const ConversionResult result = RunConversion(source.input(&job), reporter);
    EXPECT_EQ(result.end, ConversionEnd::Stopped);
    EXPECT_EQ(result.frames_done, 25);
    EXPECT_TRUE(reporter.states.empty());  // not "Convert complete"
    EXPECT_TRUE(reporter.boxes.empty());
    const ProbedOutput probed = probe_output(output);
    ASSERT_TRUE(probed.opened);  // the trailer (the MP4 index) was written
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 25);
    EXPECT_NEAR(probed.duration, 1.0, 0.1);
    source.close();
}

TEST(TranscoderRun, MergedClipsAreConvertedOnce)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("clips");
    const std::string output = (folder / "film.mpg").string();
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output);
    RecordingReporter reporter;
    const ConversionResult result =
        RunConversion(source.input(&job, {source.clip(0, 1.0), source.clip(0.5, 1.5)}), reporter);
    EXPECT_EQ(result.end, ConversionEnd::Complete);
    EXPECT_EQ(reporter.totals, std::vector<int>{37});  // 1.5 s at 25 fps, truncated
    EXPECT_EQ(result.frames_done, 37);
    const ProbedOutput probed = probe_output(output);
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 37);
    // 37 pictures at 25 per second last 1.48 s.
    EXPECT_NEAR(probed.duration, 1.48, 0.1);
    source.close();
}

TEST(TranscoderRun, PicturesRepeatedAndDroppedAgainstTheClock)
{
    struct Row {
        const char* name;
        const char* profile;
        int target_rate;      // the title decoder's rate choice
        int pictures_in;
        int pictures_out;
        int duplicated;
        int dropped;
    };
    // 25 fps into 30000/1001: every fifth or sixth picture goes twice, and
    // each repeat counts 2. 30000/1001 into 25: one picture in about six
    // is left out.
    const Row rows[] = {
        {"25 into 30000/1001", "VideoCD Format", 2, 50, 59, 18, 0},
        {"30000/1001 into 25", "MPEG-1 Video Format", 3, 59, 50, 0, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ConversionSource source;
        // open_two_second_title leaves target_rate as set here, since it changes only the decode
        // mode and the audio format.
        source.open.target_rate = row.target_rate;
        ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
        const ScratchFolder folder("sync");
        const std::string output = (folder / "film.mpg").string();
        _JOB_OPTIONS job = profile_job(row.profile, output);
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(source.input(&job), reporter);
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        // frames_done counts pictures taken from the decoder and video_frames those written: 50 in
        // and 59 out means 9 repeats, counted as 18; 59 in and 50 out means 9 dropped.
        EXPECT_EQ(result.frames_done, row.pictures_in);
        EXPECT_EQ(result.video_frames, row.pictures_out);
        EXPECT_EQ(job.frames_duplicated, row.duplicated);
        EXPECT_EQ(job.frames_dropped, row.dropped);
        const ProbedOutput probed = probe_output(output);
        ASSERT_NE(probed.first("video"), nullptr);
        EXPECT_EQ(probed.first("video")->frames, row.pictures_out);
        source.close();
    }
}

// Counts log messages that end a line; the sink and the reporter below share it.
std::atomic<int> g_log_lines{0};

void counting_sink(void*, int, const char* format, va_list)
{
    // Only the format string is looked at, never the arguments, so a message counts once, when a
    // format holding a newline arrives.
    if (std::string(format).find('\n') != std::string::npos)
        ++g_log_lines;
}

class LogCountingReporter : public RecordingReporter {
public:
    // Takes the count when the run announces its frame total, the point the test treats as the end
    // of encoder opening and header writing.
    void clip_total(int frames) override
    {
        lines_at_total = g_log_lines;
        RecordingReporter::clip_total(frames);
    }
    // Stays -1 if clip_total is never called.
    int lines_at_total = -1;
};

TEST(TranscoderRun, CodecLogHearsOnlyTheEncodersOpeningAndTheHeader)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("codec-log");
    // MPEG-1 without a buffer size warns while the encoder opens.
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", (folder / "film.mpg").string());
    ConversionInput input = source.input(&job);
    input.codec_log = counting_sink;
    // Reset before the run, since the counter is global and outlives each test.
    g_log_lines = 0;
    LogCountingReporter reporter;
    EXPECT_EQ(RunConversion(input, reporter).end, ConversionEnd::Complete);
    // The MPEG-1 encoder's warning while it opens makes the count positive, showing the sink was
    // installed.
    EXPECT_GT(reporter.lines_at_total, 0);
    EXPECT_EQ(g_log_lines, reporter.lines_at_total);  // nothing from the loop
    // An error line logged once the run has returned must not reach counting_sink.
    av_log(nullptr, AV_LOG_ERROR, "after the run\n");
    EXPECT_EQ(g_log_lines, reporter.lines_at_total);  // FFmpeg's own callback is back
    source.close();
}

int count_lines(const fs::path& path)
{
    // A file that cannot be opened reads as zero lines.
    std::ifstream in(path);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

TEST(TranscoderRun, TwoPassesShareTheLogBesideTheOutput)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("two-pass");
    const std::string output = (folder / "film.mpg").string();
    for (const int pass : {1, 2}) {
        SCOPED_TRACE(pass);
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output);
        // Pass 2 runs over the same output path, so it finds the log pass 1 left in that folder.
        job.pass = pass;
        RecordingReporter reporter;
        EXPECT_EQ(RunConversion(source.input(&job), reporter).end, ConversionEnd::Complete);
        EXPECT_TRUE(reporter.boxes.empty());
        // One statistics line per coded picture, in the output's folder.
        EXPECT_EQ(count_lines(folder / "ffmpeg2pass-0.log"), 50);
    }
    // The probe sees what pass 2 wrote over pass 1's output at the same path, with all 50
    // pictures.
    const ProbedOutput probed = probe_output(output);
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 50);

    // A prefix of the job's and a folder of the caller's.
    const ScratchFolder logs("two-pass-logs");
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output);
    job.pass = 1;
    // The job's prefix replaces the ffmpeg2pass name and the input's folder replaces the output's,
    // so the log becomes mine-0.log in the logs folder.
    job.pass_log_prefix = "mine";
    ConversionInput input = source.input(&job);
    input.pass_log_folder = logs.string();
    RecordingReporter reporter;
    EXPECT_EQ(RunConversion(input, reporter).end, ConversionEnd::Complete);
    EXPECT_EQ(count_lines(logs / "mine-0.log"), 50);
    source.close();
}

TEST(TranscoderRun, LateAudioKeepsItsPlaceAgainstTheVideo)
{
    const std::string fixture = fixture_path("transcoder/late-audio.mpg").string();
    // Both markers must be found in the fixture, at times of at least zero, before the run.
    const FlashAndBeep before = find_flash_and_beep(fixture);
    ASSERT_GE(before.flash, 0);
    ASSERT_GE(before.beep, 0);
    ConversionSource source;
    // Audio and video decoding are set up before opening, with audio_format -1, as
    // open_two_second_title does for DVD titles.
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    ASSERT_TRUE(source.open_file(fixture)) << LastErrorText;
    const ScratchFolder folder("late-audio");
    const std::string output = (folder / "film.mpg").string();
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output);
    RecordingReporter reporter;
    EXPECT_EQ(RunConversion(source.input(&job), reporter).end, ConversionEnd::Complete);
    // If the late audio were moved to the video's start, the beep's distance from the flash would
    // change here.
    const FlashAndBeep after = find_flash_and_beep(output);
    ASSERT_GE(after.flash, 0);
    ASSERT_GE(after.beep, 0);
    // The beep keeps its distance from the flash within one picture (40 ms).
    EXPECT_NEAR(after.beep - after.flash, before.beep - before.flash, 0.04);
    source.close();
}

}  // namespace
