// A run of a loose VOB or program stream whose end is lost: it reads
// incomplete, says about
// as much missing as its output lacks, and leaves a good earlier output
// alone; a loose file whose clock jumps forward is the clips' length and
// converts complete. The truth is the output: the pictures libavformat
// counts in the damaged copy's output against the intact file's, under
// the same options.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/param_names.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProfile = "MPEG-1 Video Format";
constexpr const char* kFrameSize = "160x112";
constexpr int64_t kSector = 2048;
constexpr uint32_t kSeed = 52053;
constexpr int64_t kBlock = 16;  // sectors of an error-correction block

enum class Damage { None, Cut, ZeroTailButLast };

struct RunRow {
    std::string name;
    std::string file;  // below the fixtures
    Damage damage;
    double share = 0;  // of the sectors: kept (cut) or zeroed
    int choice = kFrameRateDefault;
    int64_t kept = 1;  // ZeroTailButLast: the last sectors kept
};

std::vector<RunRow> run_rows()
{
    const std::vector<std::pair<std::string, std::string>> vobs = {
        {"rate pal", "varying-rate/pal/dvd/VIDEO_TS/VTS_01_1.VOB"},
        {"rate ntsc", "varying-rate/ntsc/dvd/VIDEO_TS/VTS_01_1.VOB"},
        {"testsrc pal", "damaged-titles/pal/intact/VIDEO_TS/VTS_01_1.VOB"},
        {"testsrc ntsc", "damaged-titles/ntsc/intact/VIDEO_TS/VTS_01_1.VOB"},
    };
    std::vector<RunRow> rows;
    std::mt19937 random(kSeed);
    for (const auto& [name, file] : vobs) {
        rows.push_back({name + " cut to a tenth", file, Damage::Cut, 0.1});
        rows.push_back({name + " cut to two thirds", file, Damage::Cut, 2.0 / 3});
        const double share = 0.15 + double(random() % 80) / 100.0;
        rows.push_back({name + " cut to " + std::to_string(int(share * 100)) + "%", file, Damage::Cut, share,
                        int(random() % kFrameRateCount)});
        rows.push_back({name + " tail third zeroed but the last sector", file, Damage::ZeroTailButLast, 1.0 / 3});
    }
    // Program streams without navigation to say where they end: the sound
    // of their last sectors (an error-correction block), stamped at the
    // end, or their last pack's clock reference, says it.
    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
             {"program stream 4 Mbit/s", "four-megabit/title.mpg"},
             {"program stream with B-pictures", "intact-table/bf2.mpg"}}) {
        rows.push_back({name + " tail third zeroed but the last block", file, Damage::ZeroTailButLast, 1.0 / 3,
                        kFrameRateDefault, kBlock});
        rows.push_back({name + " tail tenth zeroed but the last block", file, Damage::ZeroTailButLast, 0.1,
                        int(random() % kFrameRateCount), kBlock});
    }
    // Soft telecine multiplexed by mplex, whose last sector is a padding
    // pack: no sound survives past the lost stretch, but the pack's clock
    // reference says how far the file went on.
    // The clock reference runs behind the pictures' stamps by the
    // multiplexer's lead (about 0.65 s here), which the row's allowance
    // takes only where the lost time is long enough.
    rows.push_back({"mplex soft telecine tail three quarters zeroed but the last sector",
                    "telecine-padding-end/telecine.mpg", Damage::ZeroTailButLast, 0.75});
    return rows;
}

// Converts `source_file` into `output` over a good earlier output; the
// run's result, and the title's length in `title_seconds` when given.
ConversionResult convert(const fs::path& source_file, const fs::path& output, int choice, const std::string& earlier,
                         double* title_seconds = nullptr)
{
    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    source.open.target_rate = choice;
    EXPECT_TRUE(source.open_file(source_file.string())) << LastErrorText;
    if (title_seconds)
        *title_seconds = source.seconds();
    touch(output, earlier);
    _JOB_OPTIONS job = profile_job(kProfile, output.string());
    OptSetFrameSize(&job, kFrameSize);
    ConversionInput input = source.input(&job);
    input.replace_existing = true;  // agreed; only a complete output may replace
    RecordingReporter reporter;
    const ConversionResult result = RunConversion(input, reporter);
    source.close();
    return result;
}

int output_pictures(const std::string& path)
{
    const ProbedOutput probed = probe_output(path);
    const ProbedOutputStream* video = probed.first("video");
    return video ? video->frames : -1;
}

// The output's pictures' time at its own rate (a profile may keep a rate
// of its own whatever the frame-rate choice).
double output_seconds(const std::string& path)
{
    const ProbedOutput probed = probe_output(path);
    const ProbedOutputStream* video = probed.first("video");
    if (!video || video->rate_num <= 0 || video->rate_den <= 0)
        return -1;
    return video->frames * double(video->rate_den) / video->rate_num;
}

class LooseEndRun : public ::testing::TestWithParam<RunRow> {};

TEST_P(LooseEndRun, ReadsIncompleteByWhatTheOutputLacks)
{
    const RunRow& row = GetParam();
    const std::string tag = param_name(row.name);
    const ScratchFolder scratch("loose-end-run-" + tag);
    const fs::path intact = fixture_path(row.file);
    std::string bytes = read_file(intact);
    const int64_t n = int64_t(bytes.size()) / kSector;
    const int64_t part = std::llround(double(n) * row.share);
    if (row.damage == Damage::Cut)
        bytes.resize(size_t(part * kSector));
    else
        std::fill(bytes.begin() + (n - part - row.kept) * kSector, bytes.begin() + (n - row.kept) * kSector, '\0');
    const fs::path damaged = scratch / "VTS_01_1.VOB";
    touch(damaged, bytes);

    const ConversionResult whole = convert(intact, scratch / "intact.mpg", row.choice, "an earlier output");
    ASSERT_EQ(whole.end, ConversionEnd::Complete);
    const std::string good = read_file(scratch / "intact.mpg");
    const fs::path output = scratch / "damaged.mpg";
    const ConversionResult result = convert(damaged, output, row.choice, good);
    const fs::path beside = scratch / "damaged (2).mpg";
    const double truth = output_seconds((scratch / "intact.mpg").string()) - output_seconds(beside.string());
    std::printf("%-50s choice %d: %s missing %.3f s, truth %.3f s\n", row.name.c_str(), row.choice,
                result.end == ConversionEnd::Complete ? "complete" : "incomplete", result.missing_seconds, truth);
    EXPECT_EQ(result.end, ConversionEnd::Incomplete);
    EXPECT_TRUE(read_file(output) == good) << "the good earlier output was replaced";
    EXPECT_EQ(result.output_path, beside.string());
    // A VOB's zeroed stretch's time is the gap log's, measured by the run;
    // a program stream's is what its clock says lies past its last picture.
    if (row.damage == Damage::Cut || intact.extension() == ".mpg") {
        EXPECT_NEAR(result.missing_seconds, truth, std::max(0.5, truth / 10));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LooseEndRun, ::testing::ValuesIn(run_rows()),
                         [](const auto& info) { return param_name(info.param.name); });

// Two clips joined with the second's clock 600 s on: the run covers the
// clips' time and delivers every picture, complete.
TEST(LooseClockJumpRun, ConvertsTheClipsLengthComplete)
{
    const ScratchFolder scratch("loose-jump-run");
    for (const char* file : {"loose/jump-forward.mpg", "loose/jump-forward/VIDEO_TS/VTS_01_1.VOB"}) {
        SCOPED_TRACE(file);
        const double clips = (output_pictures(fixture_path("loose/jump-first.mpg").string()) +
                              output_pictures(fixture_path("loose/jump-second.mpg").string())) /
                             25.0;
        const fs::path output = scratch / "out.mpg";
        double seconds = 0;
        const ConversionResult result =
            convert(fixture_path(file), output, kFrameRateDefault, "an earlier output", &seconds);
        EXPECT_NEAR(seconds, clips, 0.002);
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_EQ(result.missing_seconds, 0);
        EXPECT_EQ(output_pictures(output.string()), int(std::lround(clips * 25)));
    }
}

}  // namespace
