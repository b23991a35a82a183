// The shape and length of what a run writes, read back by libavformat and
// libavcodec: the display aspect follows the source (its title set's video
// attributes, or a loose file's sequence header) unless the job sets one,
// and a loose file converted whole keeps every picture.
#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavutil/rational.h>
}

#include "engine/dvd_internal.h"
#include "engine/ifo/title_list.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"

namespace fs = std::filesystem;

namespace {

// The title set's video attribute byte; bits 3-2 hold its display aspect.
constexpr std::streamoff kVideoAttributeOffset = 0x200;

// A copy in `scratch` of a fixture's title set whose video attribute says
// `aspect_bits` (0 4:3, 3 16:9, 1 reserved) whatever its stream says.
fs::path title_set_saying(const fs::path& scratch, const std::string& fixture, int aspect_bits)
{
    const fs::path folder = scratch / ("patched-" + std::to_string(aspect_bits));
    fs::copy(fixture_path(fixture) / "VIDEO_TS", folder, fs::copy_options::recursive);
    const fs::path ifo = folder / "VTS_01_0.IFO";
    std::fstream file(ifo, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(kVideoAttributeOffset);
    char byte = 0;
    file.read(&byte, 1);
    byte = char((uint8_t(byte) & ~0x0C) | (aspect_bits << 2));
    file.seekp(kVideoAttributeOffset);
    file.write(&byte, 1);
    return ifo;
}

struct AspectRow {
    const char* name;
    const char* source;   // a title set folder (its first title) or a loose file (".mpg")
    int ifo_aspect_bits;  // -1: the title set as authored
    const char* profile;
    const char* aspect;   // the job's aspect text; null: not given
    int width, height;    // the output's frame
    AVRational sar;       // its sample aspect
    AVRational dar;       // and so its display aspect
};

TEST(OutputAspect, FollowsTheSourceUnlessTheJobSetsOne)
{
    const AspectRow rows[] = {
        {"4:3 title to PSP", "aspect/narrow", -1, "PSP Video Format", nullptr, 320, 240, {1, 1}, {4, 3}},
        {"16:9 title to PSP", "aspect/wide", -1, "PSP Video Format", nullptr, 320, 240, {4, 3}, {16, 9}},
        {"4:3 title to DVD", "aspect/narrow", -1, "DVD Video Format", nullptr, 720, 480, {8, 9}, {4, 3}},
        {"16:9 title to DVD", "aspect/wide", -1, "DVD Video Format", nullptr, 720, 480, {32, 27}, {16, 9}},
        {"16:9 loose file to PSP", "aspect/wide.mpg", -1, "PSP Video Format", nullptr, 320, 240, {4, 3}, {16, 9}},
        {"4:3 loose file to DVD", "aspect/narrow.mpg", -1, "DVD Video Format", nullptr, 720, 480, {8, 9}, {4, 3}},
        // MPEG-1 of square samples at 352x288 (ffprobe: 11:9).
        {"square MPEG-1 to PSP", "vcd.mpg", -1, "PSP Video Format", nullptr, 320, 240, {11, 12}, {11, 9}},
        // VideoCDs of a 4:3 picture: the pel aspect is a sample's height
        // over its width, so the display aspect is the frame's over it:
        // 352/288 / 0.9157 = 1.3347 and 352/240 / 1.0950 = 1.3394. The PSP
        // file keeps the nearest sample aspect in terms up to 255, the DVD's
        // MPEG-2 the nearest aspect code.
        {"PAL VideoCD, pel code 8, to PSP", "aspect-vcd/pal.mpg", -1, "PSP Video Format", nullptr, 320, 240, {1, 1}, {4, 3}},
        {"NTSC VideoCD, pel code 12, to PSP", "aspect-vcd/ntsc.mpg", -1, "PSP Video Format", nullptr, 320, 240, {220, 219}, {880, 657}},
        {"PAL VideoCD, pel code 8, to DVD", "aspect-vcd/pal.mpg", -1, "DVD Video Format", nullptr, 720, 480, {8, 9}, {4, 3}},
        {"NTSC VideoCD, pel code 12, to DVD", "aspect-vcd/ntsc.mpg", -1, "DVD Video Format", nullptr, 720, 480, {8, 9}, {4, 3}},
        // The title set's attributes, not the stream, speak for a title;
        // a reserved code leaves it to the stream.
        {"4:3 stream in a 16:9 title set", "aspect/narrow", 3, "PSP Video Format", nullptr, 320, 240, {4, 3}, {16, 9}},
        {"16:9 stream in a 4:3 title set", "aspect/wide", 0, "DVD Video Format", nullptr, 720, 480, {8, 9}, {4, 3}},
        {"16:9 stream, reserved code", "aspect/wide", 1, "PSP Video Format", nullptr, 320, 240, {4, 3}, {16, 9}},
        // A set aspect is written as given.
        {"16:9 title set to 4:3", "aspect/wide", -1, "PSP Video Format", "4:3", 320, 240, {1, 1}, {4, 3}},
        {"4:3 title set to 16:9", "aspect/narrow", -1, "DVD Video Format", "16:9", 720, 480, {32, 27}, {16, 9}},
    };
    const ScratchFolder folder("aspect");
    for (const AspectRow& row : rows) {
        SCOPED_TRACE(row.name);
        ConversionSource source;
        dvd_set_decode_mode(kDecodeAudioVideo);
        source.open.audio_format = -1;
        if (fs::path(row.source).extension() == ".mpg") {
            ASSERT_TRUE(source.open_file(fixture_path(row.source).string())) << LastErrorText;
        } else {
            const fs::path ifo = row.ifo_aspect_bits < 0
                                     ? fixture_path(row.source) / "VIDEO_TS" / "VTS_01_0.IFO"
                                     : title_set_saying(folder, row.source, row.ifo_aspect_bits);
            ASSERT_TRUE(source.open_ifo(ifo.string(), 0)) << LastErrorText;
        }
        const std::string output =
            (folder / (std::string("out.") + FindOutputProfile(row.profile)->extension)).string();
        _JOB_OPTIONS job = profile_job(row.profile, output);
        if (row.aspect) {
            OptSetAspect(&job, row.aspect);
            ASSERT_EQ(job.opt_error_text, "");
        }
        RecordingReporter reporter;
        ConversionInput input = source.input(&job);
        input.replace_existing = true;  // the last row's file of the same name
        ASSERT_EQ(RunConversion(input, reporter).end, ConversionEnd::Complete);
        source.close();
        const ProbedOutput probed = probe_output(output);
        const ProbedOutputStream* video = probed.first("video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->width, row.width);
        EXPECT_EQ(video->height, row.height);
        EXPECT_EQ(video->sar_num, row.sar.num);
        EXPECT_EQ(video->sar_den, row.sar.den);
        AVRational dar{};
        av_reduce(&dar.num, &dar.den, int64_t(video->width) * video->sar_num,
                  int64_t(video->height) * video->sar_den, 1 << 20);
        EXPECT_EQ(dar.num, row.dar.num);
        EXPECT_EQ(dar.den, row.dar.den);
    }
}

// NTSC film and video, PAL and the two whole rates.
constexpr int kRateChoices[] = {0, 1, 2, 3, 4};

TEST(LooseFileLength, WholeFramesAtTheSourceRateGiveThePictureCountBack)
{
    for (int choice : kRateChoices) {
        const FrameRate rate = FrameRateTable[choice];
        SCOPED_TRACE(choice);
        for (int64_t frames = 1; frames <= 200000; ++frames) {
            const double seconds = dvd_frames_to_seconds(frames, rate.value());
            ASSERT_EQ(SecondsToFrames(seconds, choice), frames);
            // Never more than a rounding step over the exact length.
            ASSERT_LT(seconds - double(frames) * rate.den / rate.num, 1e-9 * seconds);
        }
    }
    // A rate no target has: pictures over the rate.
    EXPECT_EQ(dvd_frames_to_seconds(100, 50.0), 2.0);
    EXPECT_EQ(dvd_frames_to_seconds(0, 25.0), 0.0);
}

TEST(LooseFileLength, AWholeNtscFileConvertsToItsLastPicture)
{
    // 899 pictures at 30000/1001: 29.997 s.
    constexpr int kPictures = 899;
    constexpr double kSeconds = kPictures * 1001.0 / 30000.0;
    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    source.open.target_rate = 3;  // 30000/1001, the file's own rate
    ASSERT_TRUE(source.open_file(fixture_path("loose/ntsc-30s.mpg").string())) << LastErrorText;
    ASSERT_EQ(g_title_list.count, 1);
    const _TITLE_INFO& title = g_title_list.titles[0];
    EXPECT_STREQ(title.description, "[00] Duration  00:00:29");
    ASSERT_EQ(title.cell_count, 1);
    EXPECT_NEAR(title.cells[0].seconds, kSeconds, 1e-9);
    EXPECT_NEAR(source.seconds(), kSeconds, 1e-9);

    const ScratchFolder folder("ntsc-length");
    const std::string output = (folder / "whole.mp4").string();
    _JOB_OPTIONS job = profile_job("PSP Video Format", output);
    RecordingReporter reporter;
    const ConversionResult result = RunConversion(source.input(&job), reporter);
    source.close();
    ASSERT_EQ(result.end, ConversionEnd::Complete);
    EXPECT_EQ(result.frames_done, kPictures);
    EXPECT_EQ(result.video_frames, kPictures);
    ASSERT_EQ(reporter.totals, std::vector<int>{kPictures});

    const ProbedOutput probed = probe_output(output);
    const ProbedOutputStream* video = probed.first("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->frames, kPictures);
    EXPECT_NEAR(video->duration, kSeconds, 1e-6);
    EXPECT_NEAR(probed.duration, 30.0, 0.05);
}

}  // namespace
