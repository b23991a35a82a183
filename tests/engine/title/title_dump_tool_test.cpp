// lumadra-dump decode and scan against ffprobe: with the target rate equal
// to the source rate the tool delivers as many pictures as ffprobe counts,
// and the samples follow the pictures.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/support/dump_tool.h"
#include "tests/support/fixtures.h"

namespace {

// Every command below is one shell string, with single quotes and && read by a shell, so the
// tool's path is quoted once here so that spaces in it survive.
std::string quoted_tool() { return shell_quoted(::dump_tool(4)); }  // tests/engine/title

// The command's standard output; its exit status in *status.
std::string run(const std::string& command, int* status = nullptr) { return run_command(command, status); }

// One decode row. source holds the tool's arguments, with each "@" standing for the fixture
// directory. samples_per_picture of 0 skips the samples check, as in the loose-file rows, while
// 1764 expects pictures × 1764 samples.
struct DumpCase {
    const char* name;
    const char* source;   // arguments naming the title
    const char* probe;    // the file ffprobe counts
    const char* rate;     // --frame-rate equal to the source's
    long samples_per_picture;
};

class DumpDecode : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DumpDecode, PicturesAsFfprobeCountsThem)
{
    const DumpCase& c = GetParam();
    const std::string dir = fixture_dir().string() + "/";
    std::string source = c.source;
    // Each "@" becomes the fixture directory with its slash, e.g. "--file @title/hard-film.mpg"
    // turns into "--file <fixture dir>/title/hard-film.mpg".
    for (size_t at; (at = source.find("@")) != std::string::npos;)
        source.replace(at, 1, dir);
    const std::string json = run(quoted_tool() + " decode " + source + " --frame-rate " + c.rate);
    // -count_frames makes ffprobe decode the first video stream and report nb_read_frames. csv=p=0
    // prints the bare number followed by a newline, where strtol stops.
    const std::string probe = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=nb_read_frames -of csv=p=0 '" + dir + c.probe + "'");
    const long want = std::strtol(probe.c_str(), nullptr, 10);
    // strtol yields 0 for empty or non-numeric output, so a failed probe stops the test here and
    // prints what ffprobe wrote, instead of comparing the tool against 0.
    ASSERT_GT(want, 0) << probe;
    EXPECT_EQ(json_number(json, "pictures"), want) << json;
    if (c.samples_per_picture > 0) {
        EXPECT_EQ(json_number(json, "samples"), want * c.samples_per_picture) << json;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DumpDecode,
    ::testing::Values(
        DumpCase{"dvd_title_1", "--ifo @dvd1/VIDEO_TS/VTS_01_0.IFO --title 1", "dvd1-a.mpg", "2", 1764},
        DumpCase{"lpcm_title", "--ifo @lpcm/VIDEO_TS/VTS_01_0.IFO --title 1 --audio-format 4",
                 "lpcm16.mpg", "2", 1764},
        DumpCase{"loose_telecined", "--file @title/hard-film.mpg", "title/hard-film.mpg", "3", 0},
        DumpCase{"loose_elementary", "--file @video-mpeg2enc/dvd.m2v", "video-mpeg2enc/dvd.m2v", "2", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One damaged-disc row. status is both the expected exit status and the expected "error_end"
// value, and messages is the exact JSON array text the output must carry.
struct BulkCase {
    const char* name;
    const char* folder;   // below damaged/
    const char* options;
    int status;
    long pictures;
    const char* messages;
};

class DumpDamaged : public ::testing::TestWithParam<BulkCase> {};

// Every box the engine showed is listed, and a title that ended by an error
// ends the tool with status 1.
TEST_P(DumpDamaged, MessagesAndExitStatus)
{
    const BulkCase& c = GetParam();
    const std::string ifo = fixture_path(std::string("damaged/") + c.folder + "/VIDEO_TS/VTS_01_0.IFO").string();
    // Starting at -1, a status left unset matches neither 0 nor 1.
    int status = -1;
    const std::string json = run(quoted_tool() + " decode --ifo '" + ifo + "' --title 1 " + c.options, &status);
    EXPECT_EQ(status, c.status) << json;
    EXPECT_EQ(json_number(json, "pictures"), c.pictures) << json;
    EXPECT_EQ(json_number(json, "error_end"), c.status) << json;
    // The closing brace after the array requires "messages" to be the last member of the object,
    // with exactly that text, so "[]" asserts that no box was shown.
    EXPECT_NE(json.find(std::string("\"messages\": ") + c.messages + "}"), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Recipe, DumpDamaged,
    ::testing::Values(
        BulkCase{"zeroed_bulk", "zeroed", "--bulk", 0, 75, "[]"},
        BulkCase{"truncated_bulk", "truncated", "--bulk", 1, 55,
                 "[\"Ocurred error while reading DVD video\"]"},
        BulkCase{"part_removed", "part-removed", "", 1, 55,
                 "[\"Ocurred error while reading DVD video\"]"},
        BulkCase{"angle_2_bulk", "angles", "--angle 2 --bulk", 0, 50, "[]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DumpRawAc3, TrackEqualsFfmpegsStreamCopy)
{
    // Title 2's second AC-3 track (0x81) written raw, against ffmpeg's copy
    // of the second audio track of the title's source.
    const std::string dir = fixture_dir().string() + "/";
    const std::string ours = test_temp_path("dump.ac3");
    const std::string want = test_temp_path("dump-ffmpeg.ac3");
    const std::string json = run(quoted_tool() + " decode --ifo '" + dir +
                                 "dvd1/VIDEO_TS/VTS_01_0.IFO' --title 2 --audio 1 --audio-format 0 "
                                 "--audio-output 2 --ac3-out '" + ours + "'");
    EXPECT_EQ(json_number(json, "pictures"), 50) << json;
    EXPECT_EQ(json_number(json, "samples"), 0) << json;
    // -map 0:a:1 is the second audio stream counted from zero, -c copy passes its frames
    // unchanged, -f ac3 writes them raw, and -y overwrites a file left by an earlier run.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + dir + "dvd1-b.mpg' -map 0:a:1 -c copy -f ac3 '" +
                           want + "'").c_str()), 0);
    // cmp prints nothing and succeeds only for identical files, so "same\n" appears only then; any
    // difference yields cmp's own report instead.
    EXPECT_EQ(run("cmp '" + ours + "' '" + want + "' && echo same"), "same\n");
    // The size is pinned too, so two empty files, which cmp would also call identical, fail.
    EXPECT_EQ(std::filesystem::file_size(ours), 112896u);
    std::filesystem::remove(ours);
    std::filesystem::remove(want);
}

TEST(DumpScan, PrintsThePseudoTitle)
{
    const std::string source = fixture_path("dvd1-a.mpg").string();
    const std::string json = run(quoted_tool() + " scan '" + source + "'");
    // These are exact substrings of the scan output, so the spacing after each colon and comma is
    // part of what is checked.
    EXPECT_NE(json.find("\"description\": \"[00] Duration  00:00:04\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"text\": \"[01] AC3 audio\", \"format\": 0, \"stream\": 1}"), std::string::npos);
    EXPECT_NE(json.find("\"loose_files\": 1"), std::string::npos);
}

}  // namespace
