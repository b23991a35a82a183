// lumadra-dump convert: a clip of the fixture title through a named profile
// with a named encoder option, its JSON summary, and its failures.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/convert/transcoder/convert_tool_child.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::string tool() { return convert_tool(); }
std::string title_arguments() { return dvd1_title_arguments(); }

// The encoder options: one the encoder takes, a switch given no value (on),
// and one neither of the profile's encoders has, with a value its own
// encoder (libx264's crf) would refuse: skipped, not refused.
TEST(ConvertTool, ClipThroughANamedProfile)
{
    const ScratchFolder folder("convert-tool");
    const std::string output = (folder / "clip.mpg").string();
    int status = -1;
    const std::string json = run_command(tool() + " convert " + title_arguments() +
                                             " --profile 'MPEG-1 Video Format' --start 0 --end 1"
                                             " --option mbd=2 --option trell= --option crf=-5 '" + output +
                                             "' 2>/dev/null",
                                         &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(json.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 25, \"video_frames\": 25, ", 0), 0u)
        << json;
    // Whole MP2 frames of 1152 samples covering the second.
    EXPECT_EQ(json_number(json, "audio_samples"), 39 * 1152);
    const ProbedOutput probed = probe_output(output);
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 25);
}

// At a frame rate the profile does not encode at, the pictures taken from
// the source and the pictures encoded differ: 2 s taken at 30 pictures a
// second, encoded at the MPEG-1 profile's 25. "video_frames" is what
// ffprobe counts in the output; "frames" is not.
TEST(ConvertTool, TheCountersTellTakenFromEncodedPictures)
{
    const ScratchFolder folder("convert-tool-counters");
    const std::string output = (folder / "film.mpg").string();
    int status = -1;
    const std::string json = run_command(tool() + " convert " + title_arguments() +
                                             " --profile 'MPEG-1 Video Format' --frame-rate 4 '" + output +
                                             "' 2>/dev/null",
                                         &status);
    EXPECT_EQ(status, 0);
    const std::string counted = run_command("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                            "stream=nb_read_frames -of csv=p=0 '" + output + "'",
                                            &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(counted, "50\n");
    EXPECT_EQ(json_number(json, "video_frames"), 50) << json;
    EXPECT_EQ(json_number(json, "frames"), 59) << json;
}

TEST(ConvertTool, Failures)
{
    int status = -1;
    run_command(tool() + " convert " + title_arguments() + " --profile 'No Such Profile' out.mp4 2>/dev/null",
                &status);
    EXPECT_EQ(status, 2);  // usage
    const std::string missing = test_temp_path("convert-tool-missing") + "/film.mp4";
    const std::string json = run_command(tool() + " convert " + title_arguments() +
                                             " --profile 'PSP Video Format' '" + missing + "' 2>&1",
                                         &status);
    // Refused before the run, in the words the convert window uses.
    EXPECT_EQ(status, 1);
    EXPECT_NE(json.find("ERROR: The folder of \"" + missing + "\" does not exist.\n{\"status\": \"failed\""),
              std::string::npos)
        << json;
}

}  // namespace

namespace {

constexpr const char* kEarlier = "an earlier output";

TEST(ConvertTool, AnExistingOutputIsReplacedOnlyWithOverwrite)
{
    const ScratchFolder folder("convert-tool-existing");
    const std::string output = (folder / "clip.mpg").string();
    touch(output, kEarlier);
    const std::string command = tool() + " convert " + title_arguments() +
                                " --profile 'MPEG-1 Video Format' --start 0 --end 1 ";
    int status = -1;
    const std::string refused = run_command(command + "'" + output + "' 2>/dev/null", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(refused, refusal_summary(output, json_quoted("The file \"" + output +
                                                           "\" already exists. Give --overwrite to replace it.")));
    EXPECT_EQ(read_file(output), kEarlier);

    const std::string json = run_command(command + "--overwrite '" + output + "' 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(json.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 25, ", 0), 0u) << json;
    EXPECT_NE(json.find("\"output\": \"" + output + "\", \"messages\": []}"), std::string::npos) << json;
    ASSERT_NE(probe_output(output).first("video"), nullptr);
    EXPECT_EQ(probe_output(output).first("video")->frames, 25);
}

// Every file of the source's disc is refused, whichever title set is
// converted, also through a hard link, and so are the real file and folder
// behind a loose VOB reached through a symbolic link.
TEST(ConvertTool, TheSourcesFilesAreRefused)
{
    const ScratchFolder folder("convert-tool-sources");
    fs::copy(fixture_path("damaged/middle-removed/VIDEO_TS"), folder / "VIDEO_TS");
    fs::copy(fixture_path("lpcm/VIDEO_TS"), folder / "lpcm");
    const fs::path video_ts = folder / "VIDEO_TS";
    const fs::path lpcm = folder / "lpcm";
    fs::create_hard_link(video_ts / "VTS_01_0.BUP", folder / "link.mpg");
    fs::create_symlink(lpcm / "VTS_01_1.VOB", folder / "film.vob");
    const std::string title_set = "--ifo '" + (video_ts / "VTS_01_0.IFO").string() + "' --title 1";
    const std::string second_title_set = "--ifo '" + (lpcm / "VTS_02_0.IFO").string() + "' --title 1";
    const std::string linked_vob = "--file '" + (folder / "film.vob").string() + "'";
    struct Case {
        std::string source;
        fs::path output;
    };
    const std::vector<Case> cases{
        {title_set, video_ts / "VTS_01_0.IFO"},
        {title_set, video_ts / "VTS_01_0.BUP"},
        {title_set, video_ts / "VTS_01_1.VOB"},
        {title_set, video_ts / "VTS_01_3.VOB"},
        {title_set, video_ts / "VIDEO_TS.IFO"},
        {title_set, video_ts / "VIDEO_TS.BUP"},
        {title_set, folder / "link.mpg"},
        {second_title_set, lpcm / "VTS_01_0.IFO"},
        {second_title_set, lpcm / "VTS_01_1.VOB"},
        {second_title_set, lpcm / "VIDEO_TS.IFO"},
        {linked_vob, lpcm / "VTS_01_1.VOB"},
        {linked_vob, lpcm / "VTS_02_0.IFO"},
        {linked_vob, folder / "film.vob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.output.string());
        const std::string before = read_file(c.output);
        int status = -1;
        const std::string json = run_command(tool() + " convert " + c.source +
                                                 " --profile 'MPEG-1 Video Format' --overwrite '" +
                                                 c.output.string() + "' 2>/dev/null",
                                             &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(json, refusal_summary(c.output.string(), json_quoted("The output file \"" + c.output.string() +
                                                                       "\" is one of the source files.")));
        EXPECT_EQ(read_file(c.output), before);
    }
    EXPECT_TRUE(fs::is_symlink(folder / "film.vob"));
}

TEST(ConvertTool, AnIncompleteRunSaysWhatIsMissingAndFails)
{
    const ScratchFolder folder("convert-tool-incomplete");
    const std::string output = (folder / "film.mpg").string();
    int status = -1;
    const std::string json = run_command(
        tool() + " convert --ifo '" + fixture_path("damaged/part-removed/VIDEO_TS/VTS_01_0.IFO").string() +
            "' --title 1 --profile 'MPEG-1 Video Format' '" + output + "' 2>/dev/null",
        &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(json.rfind("{\"status\": \"incomplete\", \"job_status\": 0, \"frames\": 55, ", 0), 0u) << json;
    EXPECT_NE(json.find("\"output\": \"" + output +
                        "\", \"messages\": [\"Ocurred error while reading DVD video\", \"The output is "
                        "incomplete: 00:01 of 00:03 of the source could not be read.\"]}\n"),
              std::string::npos)
        << json;
    EXPECT_EQ(probe_output(output).first("video")->frames, 55);
}

// A signal during the run stops it as the Stop button does: the output is
// finished and playable, nothing temporary is left, the exit code is 1.
TEST(ConvertTool, SignalsStopTheRun)
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        const ScratchFolder folder("convert-tool-signal");
        const std::string output = (folder / "film.mp4").string();
        const std::string summary = (folder.string() + ".json");
        const pid_t child = start_convert_tool(
            {"--file", fixture_path("transcoder/long-small.mpg").string(), "--profile", "MPEG-4 Video Format", output},
            summary);
        ASSERT_GT(child, 0);
        // The signal goes once the run has written pictures into its
        // temporary file, whose name shows its output (1500 pictures take
        // about a second): more than FFmpeg's 32 KiB write buffer, which
        // the header alone does not fill.
        EXPECT_TRUE(wait_until_writing(folder, "film.mp4", 64 * 1024));
        kill(child, signal_number);
        const ChildEnd end = wait_for_child(child);
        ASSERT_TRUE(end.exited) << end.signal;
        EXPECT_EQ(end.code, 1);
        const std::string json = read_file(summary);
        EXPECT_EQ(json.rfind("{\"status\": \"stopped\", ", 0), 0u) << json;
        const long frames = json_number(json, "frames");
        EXPECT_GT(frames, 0);
        EXPECT_LT(frames, 1500);
        EXPECT_NE(json.find("\"output\": \"" + output + "\", \"messages\": []}"), std::string::npos) << json;
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"film.mp4"});
        const ProbedOutput probed = probe_output(output);
        ASSERT_NE(probed.first("video"), nullptr);
        EXPECT_EQ(probed.first("video")->frames, frames);
    }
}

}  // namespace
