// lumadra-dump convert: a clip of the fixture title through a named profile
// with a named encoder option, its JSON summary, and its failures.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/convert/transcoder/output_probe.h"
#include "tests/support/dump_tool.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string tool() { return dump_tool(4); }  // tests/convert/transcoder

std::string title_arguments()
{
    return "--ifo '" + (fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO").string() + "' --title 2";
}

TEST(ConvertTool, ClipThroughANamedProfile)
{
    const fs::path folder = test_temp_path("convert-tool");
    fs::create_directories(folder);
    const std::string output = (folder / "clip.mpg").string();
    int status = -1;
    const std::string json = run_command(tool() + " convert " + title_arguments() +
                                             " --profile 'MPEG-1 Video Format' --start 0 --end 1"
                                             " --option mbd=2 '" + output + "' 2>/dev/null",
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
    EXPECT_EQ(status, 1);
    EXPECT_NE(json.find("ERROR: Could not open output file \"" + missing + "\"."), std::string::npos) << json;
    EXPECT_NE(json.find("{\"status\": \"failed\", \"job_status\": 7, \"frames\": 0, "), std::string::npos) << json;
}

}  // namespace
