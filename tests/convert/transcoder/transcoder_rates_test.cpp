// Missing means missing data: an intact title is complete at every
// frame-rate choice, however the rate conversion rounds its last picture.
#include <filesystem>

#include "tests/convert/transcoder/transcoder_test_util.h"

namespace fs = std::filesystem;

namespace {

struct RateRow {
    const char* title;     // under rates/
    // Pictures the decoder delivers at choices 0 to 4 (23.976, 24, 25,
    // 29.97 and 30 per second): the source's pictures over its rate times
    // the target rate, truncated -- each short of what the nominal seconds
    // give by a part of a picture or one.
    int frames[5];
};

TEST(TranscoderRates, IntactTitlesAreCompleteAtEveryFrameRate)
{
    const RateRow rows[] = {
        // 749 pictures at 29.97 with a cell time of 25.000 s: 600, 625 and
        // 750 pictures by the nominal seconds at choices 1, 2 and 4.
        {"ntsc-749", {599, 599, 624, 749, 749}},
        {"ntsc-151", {120, 120, 125, 150, 151}},
        {"pal-126", {120, 120, 126, 150, 151}},
        {"pal-77", {73, 73, 77, 92, 92}},
    };
    const ScratchFolder scratch("rates");
    const fs::path& folder = scratch.path;
    for (const RateRow& row : rows) {
        for (int choice = 0; choice < 5; ++choice) {
            SCOPED_TRACE(std::string(row.title) + " at choice " + std::to_string(choice));
            ConversionSource source;
            dvd_set_decode_mode(kDecodeAudioVideo);
            source.open.audio_format = -1;
            source.open.target_rate = choice;
            ASSERT_TRUE(source.open_ifo((fixture_path(std::string("rates/") + row.title) / "VIDEO_TS" /
                                         "VTS_01_0.IFO").string(), 0))
                << LastErrorText;
            const fs::path output = folder / (std::string(row.title) + "-" + std::to_string(choice) + ".mpg");
            _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output.string());
            RecordingReporter reporter;
            const ConversionResult result = RunConversion(source.input(&job), reporter);
            source.close();
            EXPECT_EQ(result.end, ConversionEnd::Complete);
            EXPECT_EQ(result.messages, std::vector<std::string>{});
            EXPECT_EQ(result.output_path, output.string());
            EXPECT_EQ(result.frames_done, row.frames[choice]);
            EXPECT_EQ(reporter.states, std::vector<std::string>{"1 Convert complete"});
        }
    }
}

}  // namespace
