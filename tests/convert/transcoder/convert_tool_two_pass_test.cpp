// Two passes from lumadra-dump convert, as the README shows them: the first
// pass (`--option flags=+pass1`) leaves the video encoder's log beside its
// output, the second (`--option flags=+pass2`) reads it and completes; the
// audio encoder takes no pass and has no log.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/convert/transcoder/convert_tool_child.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::string pass_run(const std::string& pass, const fs::path& output, int* status)
{
    return run_command(convert_tool() + " convert " + dvd1_title_arguments() +
                           " --profile 'MPEG-4 Video Format' --option flags=+" + pass + " '" + output.string() +
                           "' 2>/dev/null",
                       status);
}

TEST(ConvertToolTwoPasses, TheSecondPassReadsTheFirstsLog)
{
    const ScratchFolder folder("convert-tool-two-passes");
    const fs::path log = folder / "ffmpeg2pass-0.log";
    int status = -1;
    const std::string first = pass_run("pass1", folder / "pass1.mp4", &status);
    EXPECT_EQ(status, 0) << first;
    EXPECT_EQ(first.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 50, ", 0), 0u) << first;
    // The video's log (stream 0) and no other: the audio encoder wrote none.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"ffmpeg2pass-0.log", "pass1.mp4"}));
    // The MPEG-4 encoder's statistics: one line a picture.
    const std::string statistics = read_file(log);
    EXPECT_EQ(std::count(statistics.begin(), statistics.end(), '\n'), 50) << statistics.substr(0, 200);
    EXPECT_EQ(statistics.rfind("in:0 out:0 type:1 ", 0), 0u) << statistics.substr(0, 200);

    const std::string second = pass_run("pass2", folder / "film.mp4", &status);
    EXPECT_EQ(status, 0) << second;
    EXPECT_EQ(second.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 50, ", 0), 0u) << second;
    EXPECT_TRUE(second.ends_with("\"output\": " + json_quoted((folder / "film.mp4").string()) +
                                 ", \"messages\": []}\n"))
        << second;
    const ProbedOutput probed = probe_output((folder / "film.mp4").string());
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 50);
    ASSERT_NE(probed.first("audio"), nullptr);
    EXPECT_EQ(read_file(log), statistics);

    // The second pass reads that log, by that name: without it, it fails
    // saying so, and writes nothing.
    fs::rename(log, folder / "kept.log");
    const std::string without = pass_run("pass2", folder / "again.mp4", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(without.rfind("{\"status\": \"failed\", ", 0), 0u) << without;
    EXPECT_TRUE(without.ends_with("\"messages\": [" +
                                  json_quoted("Can't read the two-pass log: \"" + log.string() +
                                              "\" cannot be read: No such file or directory.") +
                                  "]}\n"))
        << without;
    EXPECT_FALSE(fs::exists(folder / "again.mp4"));
}

}  // namespace
