// lumadra-dump convert as a script sees it: the exit code and the summary
// of every end, a summary that cannot be written (a closed pipe, a full
// disk, a closed stream) and a file-size limit, sources that cannot be
// opened, an output that could not take the name asked for, a stop where
// no name beside OUT fits, names in UTF-8, and title sets written in small
// letters.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/convert/transcoder/convert_tool_child.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Title 2 of dvd1 through a profile whose encoders write to standard error
// when they close (the AAC encoder's "Qavg" line), before the output is
// renamed into place: 50 pictures.
std::vector<std::string> whole_title_to(const std::string& output)
{
    return {"--ifo", (fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO").string(), "--title", "2", "--profile",
            "MPEG-4 Video Format", output};
}

// A reader that has gone (`... 2>&1 | head -c 0`): the output is finished
// and renamed; the summary was not read, so the exit code is 1.
TEST(ConvertToolEnds, AClosedPipeLeavesTheFinishedOutput)
{
    const ScratchFolder folder("convert-tool-pipe");
    const std::string output = (folder / "film.mp4").string();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t child = start_convert_tool(whole_title_to(output), "/dev/null", [&] {
        dup2(ends[1], STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
    });
    close(ends[1]);
    ASSERT_GT(child, 0);
    const ChildEnd end = wait_for_child(child);
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"film.mp4"});
    const ProbedOutput probed = probe_output(output);
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 50);
}

// A summary line that cannot be written (a full disk, a standard output
// closed from the start, a reader gone): the run's output is in place, but
// a script that got no summary must not read success: exit code 1, and
// why on standard error.
TEST(ConvertToolEnds, ASummaryThatCannotBeWrittenIsExitCodeOne)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string reason;
    };
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const std::vector<Case> cases{
        {"/dev/full",
         [] {
             const int full = open("/dev/full", O_WRONLY);
             dup2(full, STDOUT_FILENO);
         },
         "No space left on device"},
        {"closed", [] { close(STDOUT_FILENO); }, "Bad file descriptor"},
        {"pipe", [&] { dup2(ends[1], STDOUT_FILENO); }, "Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder folder("convert-tool-unwritten");
        const ScratchFolder notes("convert-tool-unwritten-notes");
        const std::string output = (folder / "film.mp4").string();
        const std::string errors = (notes / "errors.txt").string();
        const pid_t child = start_convert_tool(whole_title_to(output), "/dev/null", [&] {
            if (!std::freopen(errors.c_str(), "w", stderr))
                _exit(126);
            c.prepare();
        });
        ASSERT_GT(child, 0);
        const ChildEnd end = wait_for_child(child);
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
        EXPECT_EQ(end.code, 1);
        EXPECT_TRUE(read_file(errors).ends_with("\nERROR: The JSON line could not be written to standard output: " +
                                                c.reason + ".\n"))
            << read_file(errors);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"film.mp4"});
        const ProbedOutput probed = probe_output(output);
        ASSERT_NE(probed.first("video"), nullptr);
        EXPECT_EQ(probed.first("video")->frames, 50);
    }
    close(ends[1]);
}

// Standard output and error both closed from the start (a job started
// with `>&- 2>&-`): no file the tool opens takes their numbers, so what
// the encoders say on standard error (the MPEG-1 encoder's "VBV buffer
// size not set") is not written into the output, and the exit code says
// the summary is lost.
TEST(ConvertToolEnds, ClosedStandardStreamsWriteNothingIntoTheOutput)
{
    const ScratchFolder folder("convert-tool-closed-streams");
    const std::string output = (folder / "film.mpg").string();
    const pid_t child = start_convert_tool(
        {"--ifo", (fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO").string(), "--title", "2", "--profile",
         "MPEG-1 Video Format", output},
        "/dev/null", [] {
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        });
    ASSERT_GT(child, 0);
    const ChildEnd end = wait_for_child(child);
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"film.mpg"});
    EXPECT_EQ(read_file(output).find("VBV"), std::string::npos);
    const ProbedOutput probed = probe_output(output);
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 50);
}

// A file-size limit smaller than the output: the write fails, the run says
// so in its summary, and neither the output nor its temporary file is left.
TEST(ConvertToolEnds, AFileSizeLimitIsAWriteError)
{
    const ScratchFolder folder("convert-tool-limit");
    const ScratchFolder notes("convert-tool-limit-notes");
    const std::string summary = (notes / "summary.json").string();
    const std::string output = (folder / "film.mp4").string();
    const pid_t child = start_convert_tool(whole_title_to(output), summary, [] {
        // The output is about 70 kB; the summary is far below the limit.
        const struct rlimit limit {20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_GT(child, 0);
    const ChildEnd end = wait_for_child(child);
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.code, 1);
    const std::string json = read_file(summary);
    EXPECT_EQ(json.rfind("{\"status\": \"failed\", \"job_status\": 0, ", 0), 0u) << json;
    // Nothing was written: the output is the name asked for.
    const std::string ending =
        "\"output\": " + json_quoted(output) + ", \"messages\": [\"Ocurred error while writing file: File too large\"]}\n";
    EXPECT_TRUE(json.ends_with(ending)) << json;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{});
}

// Every source that cannot be opened says why, in the summary and on
// standard error, and nothing is written.
TEST(ConvertToolEnds, ASourceThatCannotBeOpenedSaysWhy)
{
    const ScratchFolder folder("convert-tool-unopened");
    const fs::path dvd1 = fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO";
    fs::create_directories(folder / "no-vob");
    fs::copy_file(dvd1, folder / "no-vob" / "VTS_01_0.IFO");
    touch(folder / "text.mpg", "no pictures here\n");
    const std::string missing = (folder / "missing.mpg").string();
    struct Case {
        std::string source;  // the arguments naming it
        std::string text;    // the message
        std::string json;    // the message as the summary writes it
    };
    const std::string no_vob = (folder / "no-vob" / "VTS_01_0.IFO").string();
    const std::string text = (folder / "text.mpg").string();
    const std::vector<Case> cases{
        {"--ifo '" + (folder / "VTS_09_0.IFO").string() + "' --title 1", "Failed to open IFO", "Failed to open IFO"},
        {"--ifo '" + no_vob + "' --title 1", "No VOB file of the title set \"" + no_vob + "\" was found beside it.",
         "No VOB file of the title set \\\"" + no_vob + "\\\" was found beside it."},
        // The engine's box breaks this text for a box; the tool says it on
        // one line.
        {"--file '" + missing + "'", "Can't read \"" + missing + "\"", "Can't read \\\"" + missing + "\\\""},
        {"--file '" + text + "'", "No MPEG video was found in \"" + text + "\".",
         "No MPEG video was found in \\\"" + text + "\\\"."},
    };
    const std::string output = (folder / "film.mpg").string();
    const std::string errors = (folder / "errors.txt").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        int status = -1;
        const std::string json = run_command(convert_tool() + " convert " + c.source +
                                                 " --profile 'MPEG-1 Video Format' '" + output + "' 2>'" +
                                                 errors + "'",
                                             &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(json, refusal_summary(output, "\"" + c.json + "\""));
        EXPECT_EQ(read_file(errors), "ERROR: " + c.text + "\n");
        EXPECT_FALSE(fs::exists(output));
    }
}

// What is at OUT without --overwrite: the tool refuses before the run,
// with the reason the deciding module gives (the output together with its
// PSP thumbnail), and every file there stays as it was.
TEST(ConvertToolEnds, WhatIsAtTheNameIsRefusedWithItsReason)
{
    const ScratchFolder folder("convert-tool-taken");
    const std::string earlier = "an earlier file";
    for (const char* name : {"read-only.mpg", "user.thm", "both.mp4", "both.thm"})
        touch(folder / name, earlier);
    fs::permissions(folder / "read-only.mpg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(folder / "folder.mpg");
    fs::create_symlink(folder / "user.thm", folder / "link.mpg");
    // Named once each: a literal joined to a temporary string makes GCC 12
    // warn falsely (-Wrestrict).
    const std::string read_only = (folder / "read-only.mpg").string();
    const std::string folder_mpg = (folder / "folder.mpg").string();
    const std::string link = (folder / "link.mpg").string();
    const std::string user_mp4 = (folder / "user.mp4").string();
    const std::string user_thm = (folder / "user.thm").string();
    const std::string both_mp4 = (folder / "both.mp4").string();
    const std::string both_thm = (folder / "both.thm").string();
    struct Case {
        std::string profile;
        std::string output;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"MPEG-1 Video Format", read_only, "The file \"" + read_only + "\" is read-only."},
        {"MPEG-1 Video Format", folder_mpg, "\"" + folder_mpg + "\" is a folder."},
        {"MPEG-1 Video Format", link, "\"" + link + "\" is a symbolic link."},
        {"PSP Video Format", user_mp4, "The file \"" + user_thm + "\" already exists. Give --overwrite to replace it."},
        {"PSP Video Format", both_mp4,
         "The files \"" + both_mp4 + "\" and \"" + both_thm + "\" already exist. Give --overwrite to replace them."},
    };
    const std::vector<std::string> before = names_in(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        int status = -1;
        const std::string json = run_command(convert_tool() + " convert " + dvd1_title_arguments() + " --profile '" +
                                                 c.profile + "' '" + c.output + "' 2>/dev/null",
                                             &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(json, refusal_summary(c.output, json_quoted(c.reason)));
    }
    EXPECT_EQ(names_in(folder), before);
    for (const char* name : {"read-only.mpg", "user.thm", "both.mp4", "both.thm"})
        EXPECT_EQ(read_file(folder / name), earlier) << name;
    EXPECT_TRUE(fs::is_empty(folder / "folder.mpg"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.mpg"));
}

// --overwrite over a name that cannot be replaced: the complete output is
// kept under the next free name, OUT stays as it was, the run's warning
// says where the output went and why, and the exit code is 1.
TEST(ConvertToolEnds, AnOutputThatCouldNotTakeItsNameIsNamedAndFails)
{
    const ScratchFolder folder("convert-tool-aside");
    const ScratchFolder notes("convert-tool-aside-notes");
    const std::string read_only = (folder / "read-only.mpg").string();
    touch(read_only, "an earlier output");
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string directory = (folder / "folder.mpg").string();
    fs::create_directories(directory);
    struct Case {
        std::string output;
        std::string kept;
        std::string message;
    };
    const std::string kept_read_only = (folder / "read-only (2).mpg").string();
    const std::string kept_folder = (folder / "folder (2).mpg").string();
    const std::vector<Case> cases{
        {read_only, kept_read_only,
         "The output was saved as \"" + kept_read_only + "\": The file \"" + read_only + "\" is read-only."},
        {directory, kept_folder, "The output was saved as \"" + kept_folder + "\": \"" + directory + "\" is a folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string errors = (notes / "errors.txt").string();
        int status = -1;
        const std::string json = run_command(convert_tool() + " convert " + dvd1_title_arguments() +
                                                 " --profile 'MPEG-1 Video Format' --start 0 --end 1 --overwrite '" +
                                                 c.output + "' 2>'" + errors + "'",
                                             &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(json.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 25, ", 0), 0u) << json;
        EXPECT_TRUE(json.ends_with("\"output\": \"" + c.kept + "\", \"messages\": [" + json_quoted(c.message) + "]}\n"))
            << json;
        EXPECT_NE(read_file(errors).find("WARNING: " + c.message + "\n"), std::string::npos) << read_file(errors);
        ASSERT_NE(probe_output(c.kept).first("video"), nullptr);
        EXPECT_EQ(probe_output(c.kept).first("video")->frames, 25);
    }
    EXPECT_EQ(read_file(read_only), "an earlier output");
    EXPECT_TRUE(fs::is_empty(directory));
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"folder (2).mpg", "folder.mpg", "read-only (2).mpg",
                                                          "read-only.mpg"}));
}

// --overwrite over a read-only name of the longest length whose extension
// leaves no room for " (2)": the output could be kept under no name beside
// it, so the tool refuses before the run, with the reason, and writes
// nothing.
TEST(ConvertToolEnds, AnOutputThatCouldBeKeptNowhereIsRefusedBeforeTheRun)
{
    const ScratchFolder folder("convert-tool-nowhere");
    const ScratchFolder notes("convert-tool-nowhere-notes");
    const std::string output = (folder / std::string("r.").append(253, 'r')).string();
    touch(output, "an earlier output");
    fs::permissions(output, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string errors = (notes / "errors.txt").string();
    int status = -1;
    const std::string json = run_command(convert_tool() + " convert " + dvd1_title_arguments() +
                                             " --profile 'MPEG-1 Video Format' --overwrite '" + output + "' 2>'" +
                                             errors + "'",
                                         &status);
    const std::string reason = "The file \"" + output +
                               "\" is read-only. No name beside it fits the file system to keep the output under.";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(json, refusal_summary(output, json_quoted(reason)));
    EXPECT_EQ(read_file(errors), "ERROR: " + reason + "\n");
    EXPECT_EQ(read_file(output), "an earlier output");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{fs::path(output).filename().string()});
}

// A stop where the output can be kept nowhere: a PSP pair at a 251-byte
// name without an extension (its thumbnail's, with ".thm", 255 bytes) that
// --overwrite may replace, but only with a complete output, and no " (2)"
// name beside it fits with its thumbnail's. The run was stopped, and says so, with
// why nothing was kept; the files at OUT stay as they were.
TEST(ConvertToolEnds, AStoppedRunIsStoppedWhateverTheName)
{
    const ScratchFolder folder("convert-tool-stopped-long");
    const std::string stem = (folder / std::string(251, 's')).string();
    const std::string output = stem;
    const std::string thumbnail = stem + ".thm";
    touch(output, "an earlier output");
    touch(thumbnail, "an earlier thumbnail");
    const std::string summary = folder.string() + ".json";
    const pid_t child = start_convert_tool({"--file", fixture_path("transcoder/long-small.mpg").string(), "--profile",
                                            "PSP Video Format", "--overwrite", output},
                                           summary);
    ASSERT_GT(child, 0);
    // Past the header's buffer the run is writing pictures: a stop before
    // any would keep nothing for its own reason.
    EXPECT_TRUE(wait_until_writing(folder, fs::path(output).filename().string(), 64 * 1024));
    kill(child, SIGINT);
    const ChildEnd end = wait_for_child(child);
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.code, 1);
    const std::string json = read_file(summary);
    EXPECT_EQ(json.rfind("{\"status\": \"stopped\", ", 0), 0u) << json;
    EXPECT_TRUE(json.ends_with("\"output\": " + json_quoted(output) + ", \"messages\": [" +
                               json_quoted("The files \"" + output + "\" and \"" + thumbnail +
                                           "\" already exist. No name beside it fits the file system to keep the "
                                           "output under.") +
                               "]}\n"))
        << json;
    EXPECT_EQ(read_file(output), "an earlier output");
    EXPECT_EQ(read_file(thumbnail), "an earlier thumbnail");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{fs::path(output).filename().string(),
                                                          fs::path(thumbnail).filename().string()}));
}

// A file that comes to OUT while a run without --overwrite writes: the run
// leaves it alone and keeps its output beside it; the tool says so, since
// OUT is not the new output, and exits 1.
TEST(ConvertToolEnds, AFileThatCameDuringTheRunIsKeptAndNamed)
{
    const ScratchFolder folder("convert-tool-came");
    const ScratchFolder notes("convert-tool-came-notes");
    const std::string output = (folder / "film.mp4").string();
    const std::string summary = (notes / "summary.json").string();
    const pid_t child = start_convert_tool(
        {"--file", fixture_path("transcoder/long-small.mpg").string(), "--profile", "MPEG-4 Video Format", output},
        summary);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(wait_until_writing(folder, "film.mp4"));
    touch(output, "came during the run");
    const ChildEnd end = wait_for_child(child);
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.code, 1);
    const std::string kept = (folder / "film (2).mp4").string();
    const std::string json = read_file(summary);
    EXPECT_EQ(json.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 1500, ", 0), 0u) << json;
    EXPECT_TRUE(json.ends_with("\"output\": \"" + kept + "\", \"messages\": [" +
                               json_quoted("The output was saved as \"" + kept + "\": The file \"" + output +
                                      "\" already exists.") +
                               "]}\n"))
        << json;
    EXPECT_EQ(read_file(output), "came during the run");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"film (2).mp4", "film.mp4"}));
    ASSERT_NE(probe_output(kept).first("video"), nullptr);
    EXPECT_EQ(probe_output(kept).first("video")->frames, 1500);
}

// A script reads the output's name from the summary and finds the file:
// the name's own UTF-8, read by a JSON parser that is not ours.
TEST(ConvertToolEnds, AUtf8NameReadsBackFromTheSummary)
{
    const ScratchFolder folder("convert-tool-utf8");
    const std::string output = (folder / "Café \"été\" 日本 🎬.mpg").string();
    const std::string summary = (folder / "summary.json").string();
    int status = -1;
    run_command(convert_tool() + " convert " + dvd1_title_arguments() +
                    " --profile 'MPEG-1 Video Format' --start 0 --end 1 '" + output + "' >'" + summary +
                    "' 2>/dev/null",
                &status);
    EXPECT_EQ(status, 0);
    const std::string json = read_file(summary);
    const std::string written = (folder / "Café \\\"été\\\" 日本 🎬.mpg").string();
    EXPECT_NE(json.find("\"output\": \"" + written + "\", \"messages\": []}\n"), std::string::npos) << json;
    const std::string parsed = run_command(
        "python3 -c 'import json, sys; "
        "sys.stdout.buffer.write(json.loads(sys.stdin.buffer.read().decode(\"utf-8\"))[\"output\"].encode())' <'" +
            summary + "'",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(parsed, output);
    EXPECT_TRUE(fs::is_regular_file(parsed));
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A copy of a disc whose names are in small letters opens as the convert
// window opens it, and its files are the source's own.
TEST(ConvertToolEnds, ATitleSetInSmallLettersOpensAndIsProtected)
{
    const ScratchFolder folder("convert-tool-small-letters");
    for (const auto& entry : fs::directory_iterator(fixture_path("dvd1") / "VIDEO_TS"))
        fs::copy_file(entry.path(), folder / lower(entry.path().filename().string()));
    const std::string command = convert_tool() + " convert --ifo '" + (folder / "vts_01_0.ifo").string() +
                                "' --title 2 --profile 'MPEG-1 Video Format' --start 0 --end 1 ";
    const std::string output = (folder / "clip.mpg").string();
    int status = -1;
    const std::string json = run_command(command + "'" + output + "' 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(json.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 25, ", 0), 0u) << json;
    ASSERT_NE(probe_output(output).first("video"), nullptr);
    EXPECT_EQ(probe_output(output).first("video")->frames, 25);
    for (const std::string name : {"vts_01_0.ifo", "vts_01_0.bup", "vts_01_1.vob"}) {
        SCOPED_TRACE(name);
        const std::string source = (folder / name).string();
        const std::string before = read_file(source);
        const std::string refused = run_command(command + "--overwrite '" + source + "' 2>/dev/null", &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(refused, refusal_summary(source, json_quoted("The output file \"" + source +
                                                               "\" is one of the source files.")));
        EXPECT_EQ(read_file(source), before);
    }
}

}  // namespace
