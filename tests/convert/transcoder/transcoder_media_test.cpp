// What comes out of a run, decoded by libavcodec: the audio's channels,
// rate, tone and level; the picture cropped, padded or scaled where the job
// says; and the job's encoder settings accepted by the encoders.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "convert/transcoder_state.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"

namespace fs = std::filesystem;

namespace {

// The dvd1 fixture's title 1: 4 s of testsrc with 440 Hz audio.
bool open_testsrc_title(ConversionSource* source)
{
    dvd_set_decode_mode(kDecodeAudioVideo);
    source->open.audio_format = -1;
    return source->open_ifo((fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO").string(), 0);
}

TEST(TranscoderMedia, AudioReachesEveryLayoutAndRateAsTheTone)
{
    struct Row {
        const char* name;
        const char* profile;
        int channels;     // the job's audio_channels
        int sample_rate;  // 0: the profile's
        int volume;
        int expected_channels;
        int expected_rate;
        double level;     // RMS level over the stereo WAV's
    };
    const Row rows[] = {
        {"stereo WAV", "WAV Format", 2, 0, 256, 2, 44100, 1.0},
        {"mono WAV", "WAV Format", 1, 0, 256, 1, 44100, 1.0},
        {"WAV at 96 kHz", "WAV Format", 2, 96000, 256, 2, 96000, 1.0},
        {"WAV at double volume", "WAV Format", 2, 0, 512, 2, 44100, 2.0},
        {"mono MP2", "MP2 - MPEG Layer-2 Audio", 1, 0, 256, 1, 44100, 1.0},
        {"mono AAC at 22050 Hz", "M4A - MPEG-4 Audio", 1, 22050, 256, 1, 22050, 1.0},
        {"AC-3 with five channels", "AC3 - Dobly Digital AC-3", 5, 48000, 256, 5, 48000, 1.0},
    };
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("audio");
    double reference_level = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string output = (folder / (std::string("out.") + FindOutputProfile(row.profile)->extension)).string();
        _JOB_OPTIONS job = profile_job(row.profile, output);
        job.audio_channels = row.channels;
        if (row.sample_rate)
            job.audio_sample_rate = row.sample_rate;
        job.audio_volume = row.volume;
        RecordingReporter reporter;
        // Each row replaces the last row's file of the same name.
        ConversionInput input = source.input(&job);
        input.replace_existing = true;
        ASSERT_EQ(RunConversion(input, reporter).end, ConversionEnd::Complete);
        const DecodedAudio audio = decode_audio(output);
        EXPECT_EQ(audio.channels, row.expected_channels);
        EXPECT_EQ(audio.sample_rate, row.expected_rate);
        ASSERT_FALSE(audio.samples.empty());
        // The title's 660 Hz tone, at its own pitch and length.
        EXPECT_NEAR(tone_frequency(audio.samples[0], audio.sample_rate), 660.0, 2.0);
        EXPECT_NEAR(double(audio.samples[0].size()) / audio.sample_rate, 2.0, 0.1);
        const double level = rms_level(audio.samples[0]);
        if (reference_level == 0)
            reference_level = level;
        EXPECT_NEAR(level / reference_level, row.level, 0.06 * row.level);
    }
    source.close();
}

// Mean absolute difference of the red component between the output picture
// and the source picture shifted by (dx, dy).
double difference(const DecodedPicture& out, const DecodedPicture& in, int dx, int dy, int x0, int y0, int w, int h)
{
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            sum += std::fabs(double(out.rgb[(size_t(y) * size_t(out.width) + size_t(x)) * 3]) -
                             double(in.rgb[(size_t(y + dy) * size_t(in.width) + size_t(x + dx)) * 3]));
    return sum / (double(w) * h);
}

TEST(TranscoderMedia, CropPadAndScaleWhereTheJobSays)
{
    ConversionSource source;
    ASSERT_TRUE(open_testsrc_title(&source)) << LastErrorText;
    ASSERT_EQ(source.info.width, 720);
    ASSERT_EQ(source.info.height, 576);
    const DecodedPicture original = decode_picture(source.files.front());
    ASSERT_EQ(original.width, 720);
    const ScratchFolder folder("geometry");

    struct Row {
        const char* name;
        std::function<void(_JOB_OPTIONS&)> change;
        int width, height;            // the output's size
        int dx, dy;                   // where output pixel (0,0)'s picture comes from; -1 scaled
        int pad_top, pad_left;        // pad bands to check
        int pad_red, pad_blue;        // their colour
    };
    const Row rows[] = {
        {"crop only", [](_JOB_OPTIONS& j) { OptSetFrameSize(&j, "704x576"); j.crop_left = 8; j.crop_right = 8; },
         704, 576, 8, 0, 0, 0, 0, 0},
        {"pad only", [](_JOB_OPTIONS& j) {
             OptSetFrameSize(&j, "720x576");
             j.pad_top = j.pad_bottom = 32;
             j.pad_color = 0x0000ff;
         },
         720, 640, 0, -32, 32, 0, 255, 0},
        {"scaled and padded", [](_JOB_OPTIONS& j) {
             OptSetFrameSize(&j, "352x288");
             j.pad_left = j.pad_right = 16;
             j.pad_color = 0xff0000;
         },
         384, 288, -1, -1, 0, 16, 0, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string output = (folder / "out.mp4").string();
        _JOB_OPTIONS job = profile_job("MPEG-4 Video Format", output);
        job.video_qscale = 2;  // close to the source, so pictures compare
        row.change(job);
        RecordingReporter reporter;
        ConversionInput input = source.input(&job, {source.clip(0, 0.4)});
        input.replace_existing = true;  // the last row's file
        ASSERT_EQ(RunConversion(input, reporter).end, ConversionEnd::Complete);
        const DecodedPicture out = decode_picture(output);
        ASSERT_EQ(out.width, row.width);
        ASSERT_EQ(out.height, row.height);
        if (row.dx >= 0) {
            // The picture sits where the job put it; one pixel off would not.
            const int top = std::max(0, -row.dy), h = 200;
            const double aligned = difference(out, original, row.dx, row.dy, 0, top, 640, h);
            const double shifted = difference(out, original, row.dx + 8, row.dy, 0, top, 632, h);
            EXPECT_LT(aligned, 6.0);
            EXPECT_GT(shifted, 4 * aligned);
        }
        if (row.pad_top) {
            EXPECT_NEAR(out.mean(0, 0, 0, out.width, row.pad_top - 2), row.pad_red, 8);
            EXPECT_NEAR(out.mean(2, 0, out.height - row.pad_top + 2, out.width, row.pad_top - 2), row.pad_blue, 8);
        }
        if (row.pad_left) {
            EXPECT_NEAR(out.mean(0, 0, 0, row.pad_left - 2, out.height), row.pad_red, 8);
            EXPECT_NEAR(out.mean(2, out.width - row.pad_left + 2, 0, row.pad_left - 2, out.height), row.pad_blue, 8);
        }
    }
    source.close();
}

TEST(TranscoderMedia, JobEncoderSettingsReachTheEncoders)
{
    struct Row {
        const char* name;
        std::function<void(_JOB_OPTIONS&)> change;
    };
    const std::string flat_matrix = [] {
        std::string text;
        for (int i = 0; i < 64; ++i)
            text += (i ? ",16" : "16");
        return text;
    }();
    const Row rows[] = {
        {"deinterlaced", [](_JOB_OPTIONS& j) { j.deinterlace = 1; }},
        {"B pictures (held back until drained)", [](_JOB_OPTIONS& j) { j.b_frames = 2; j.b_frame_strategy = 1; }},
        {"fixed quantiser", [](_JOB_OPTIONS& j) { j.video_qscale = 3; }},
        {"intra matrix; a broken inter matrix is dropped",
         [&](_JOB_OPTIONS& j) { j.intra_matrix_text = flat_matrix; j.inter_matrix_text = "1,2,x"; }},
        {"rate-control overrides", [](_JOB_OPTIONS& j) { j.rc_override_text = "0,5,2/6,10,-50"; }},
        {"named options", [](_JOB_OPTIONS& j) {
             OptSetNamed(&j, "mbd", "2");
             OptSetNamed(&j, "flags", "+ildct+ilme");
             OptSetNamed(&j, "no_such_option", "1");
         }},
        {"motion methods and intra only", [](_JOB_OPTIONS& j) { j.motion_method = 1; j.intra_only = 1; }},
        {"PSNR and clocks off", [](_JOB_OPTIONS& j) { j.psnr = 1; j.video_sync_method = 0; j.audio_sync_method = 0; }},
        {"metadata", [](_JOB_OPTIONS& j) { j.title = "A title"; j.author = "Someone"; j.timestamp = 1000000000; }},
    };
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("settings");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string output = (folder / "out.vob").string();
        _JOB_OPTIONS job = profile_job("MPEG-2 Video Format", output);
        row.change(job);
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(source.input(&job, {source.clip(0, 1.0)}), reporter);
        ASSERT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_TRUE(reporter.boxes.empty());
        const ProbedOutput probed = probe_output(output);
        ASSERT_NE(probed.first("video"), nullptr);
        EXPECT_EQ(probed.first("video")->frames, 25);
        EXPECT_EQ(result.video_frames, 25);
    }
    source.close();
}

TEST(TranscoderMedia, ClosedSourceIsOpenedAgainForTheNextRange)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("reopen");
    const std::string output = (folder / "out.mpg").string();
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output);
    // The first range asks for more than the title holds: the decoder runs
    // out and closes the title; the second range needs it again.
    ConversionClip past_the_end = source.clip(1.0, 2.0);
    past_the_end.end_second = 4.0;
    RecordingReporter alone;
    const ConversionResult first = RunConversion(source.input(&job, {past_the_end}), alone);
    // The title's data ends with the range's last sector: the range gets
    // the title's pictures from 1 s to its end at 2 s, every sector of the
    // range was read, so nothing is missing though its seconds ask for more.
    EXPECT_EQ(first.end, ConversionEnd::Complete);
    EXPECT_EQ(first.frames_done, 25);
    EXPECT_EQ(first.messages, std::vector<std::string>{});
    EXPECT_EQ(first.output_path, output);
    EXPECT_EQ(alone.source_changes, std::vector<bool>{false});
    EXPECT_FALSE(dvd_title_is_open());

    RecordingReporter reporter;
    const ConversionResult result =
        RunConversion(source.input(&job, {past_the_end, source.clip(0, 0.5)}), reporter);
    EXPECT_EQ(result.end, ConversionEnd::Complete);
    EXPECT_EQ(reporter.source_changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(result.frames_done, first.frames_done + 12);
    // The first run's file stays; this one goes beside it.
    EXPECT_EQ(result.output_path, (folder / "out (2).mpg").string());
    EXPECT_EQ(probe_output(output).first("video")->frames, first.frames_done);
    EXPECT_EQ(probe_output(result.output_path).first("video")->frames, first.frames_done + 12);
    source.close();
}

TEST(TranscoderMedia, OnlyRangeThatCannotBeSoughtFailsTheRunAndKeepsTheEarlierFile)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("seek");
    const std::string output = (folder / "out.wav").string();
    std::ofstream(output) << "an earlier output";
    _JOB_OPTIONS job = profile_job("WAV Format", output);
    ConversionClip nowhere = source.clip(0, 1.0);
    nowhere.start_sector = 100000000;  // far past the title set's last sector
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Each run empties the decoder's box memory once its header is
        // written, so the decoder shows its seek error every time (through
        // the run's reporter) and the run adds no seek box of its own; the
        // range is skipped, and with nothing converted the run fails.
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(source.input(&job, {nowhere}), reporter);
        EXPECT_EQ(result.end, ConversionEnd::Failed);
        EXPECT_EQ(result.frames_done, 0);
        EXPECT_EQ(LastErrorText, GetEngineMessage(kMsgSeekError));
        ASSERT_EQ(reporter.boxes.size(), 2u);
        EXPECT_EQ(reporter.boxes[0].text, GetEngineMessage(kMsgSeekError));
        EXPECT_EQ(reporter.boxes[1].text, "Nothing could be converted: the output would hold no pictures and no "
                                          "sound, so it was not kept.");
        EXPECT_EQ(result.output_path, "");
        EXPECT_EQ(reporter.source_changes, std::vector<bool>{false});
        std::ifstream in(output);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "an earlier output");
        ASSERT_TRUE(source.open_ifo((fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO").string(), 1));
    }
    source.close();
}

class ThrowingReporter : public RecordingReporter {
public:
    void progress(int frames_done, int position) override
    {
        RecordingReporter::progress(frames_done, position);
        if (frames_done == 10)
            throw std::runtime_error("window gone");
    }
};

TEST(TranscoderMedia, ExceptionEndsTheRunAsAFailureAndCleansUp)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder folder("throw");
    _JOB_OPTIONS job = profile_job("MPEG-4 Video Format", (folder / "out.mp4").string());
    ThrowingReporter reporter;
    const ConversionResult result = RunConversion(source.input(&job), reporter);
    EXPECT_EQ(result.end, ConversionEnd::Failed);
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].text, "Unknown Error");
    EXPECT_TRUE(reporter.states.empty());
    EXPECT_TRUE(fs::is_empty(folder));  // no output, no partial file
    source.close();
}

}  // namespace
