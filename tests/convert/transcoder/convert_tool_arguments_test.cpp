// lumadra-dump convert's arguments as a script or a hurried person types
// them: each mistake is said exactly, with the usage, exit code 2, no
// summary and no file written; a name beginning with a dash is given after
// "--"; every summary line has the same keys, whatever the end; a signal
// at the very end of a run changes nothing of what is reported, and one
// while the source opens stops the run before it writes; the tool users get
// has no test hooks; the title's length as the tool prints it is a valid
// --end.
#include <signal.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "tests/convert/transcoder/convert_tool_child.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/support/scratch_folder.h"
#include "engine/ifo/title_list.h"
#include "tools/lumadra-dump/dump_convert_arguments.h"

namespace fs = std::filesystem;

namespace {

// The 28 output profiles, as the main window's list names them.
const std::vector<std::string> kProfiles{"PSP Video Format",
                                         "MPEG-4 Video Format",
                                         "iPod MPEG-4 Movie",
                                         "VideoCD Format",
                                         "MPEG-1 Video Format",
                                         "MPEG-2 Video Format",
                                         "Super VideoCD Format",
                                         "DVD Video Format",
                                         "Archos AV500/GMini402",
                                         "Archos AV700",
                                         "AVI - Audio-Video Interleaved",
                                         "Creative Zen Vision",
                                         "iRiver RMP-100",
                                         "DivX Movie",
                                         "WMV Windows Media Video",
                                         "ASF - Advanced Streaming Format",
                                         "RM - RealPlayer Video Format",
                                         "3GPP - 3rd Generation Partnership Project",
                                         "3GPP2 - 3rd Generation Partnership Project 2",
                                         "MOV - QuickTime",
                                         "MP3 - MPEG Layer-3 Audio",
                                         "MP2 - MPEG Layer-2 Audio",
                                         "M4A - MPEG-4 Audio",
                                         "WMA - Windows Media Audio",
                                         "AC3 - Dobly Digital AC-3",
                                         "OGG - Ogg Vorbis Audio",
                                         "RA - RealAudio",
                                         "WAV Format"};

std::string profile_lines()
{
    std::string lines = "NAME is one of the output profiles:\n";
    for (const std::string& name : kProfiles)
        lines += "  " + name + "\n";
    return lines;
}

std::string quoted_profiles()
{
    std::string list;
    for (const std::string& name : kProfiles)
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    return list;
}

const std::string kUsage =
    "usage: lumadra-dump convert (--ifo PATH [--title N] | --file PATH) --profile NAME [--audio K] "
    "[--subpicture S] [--frame-rate 0-4] [--start S] [--end S] [--option NAME=VALUE ...] [--overwrite] [--] OUT\n" +
    profile_lines();

struct ToolEnd {
    ChildEnd end;
    std::string out;
    std::string errors;
};

// Runs the tool (or `program`) with `arguments` in `folder` (its working
// folder), the standard streams kept in `notes`; `prepare` runs in the
// child before the tool starts.
ToolEnd run_tool(const std::vector<std::string>& arguments, const fs::path& folder, const fs::path& notes,
                 const std::function<void()>& prepare = {}, const std::string& program = convert_tool())
{
    const std::string out = (notes / "out.txt").string();
    const std::string errors = (notes / "errors.txt").string();
    const std::string where = folder.string();
    const pid_t child = start_convert_tool(arguments, out, [&] {
        if (!std::freopen(errors.c_str(), "w", stderr) || chdir(where.c_str()) != 0)
            _exit(126);
        if (prepare)
            prepare();
    }, program);
    EXPECT_GT(child, 0);
    return {wait_for_child(child), read_file(out), read_file(errors)};
}

std::string shown(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += " [" + argument + "]";
    return text;
}

std::string dvd1_ifo() { return (fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO").string(); }

// Title 2 of dvd1 (2 s, audio streams 0 and 1, no subpicture) to the
// MPEG-1 profile, with `extra` before the output.
std::vector<std::string> title_with(const std::vector<std::string>& extra, const std::string& output)
{
    std::vector<std::string> arguments{"--ifo", dvd1_ifo(), "--title", "2", "--profile", "MPEG-1 Video Format"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(output);
    return arguments;
}

// The mistake the tool finds in `arguments`, as its run finds it: the
// function that reads them, then the source they name opened with them;
// empty when there is none.
std::string mistake_of(const std::vector<std::string>& arguments)
{
    ConvertArguments read;
    if (std::string problem = read_convert_arguments(arguments, &read); !problem.empty())
        return problem;
    ConversionSource source;
    const ConvertSourceOpened opened = convert_open_source(read, &source);
    source.close();
    return opened.misfit;
}

// Every mistake, found in this process; nothing is written by reading the
// arguments. The rows of each kind the tool finds (the arguments' own, a
// title, a stream, a clip and an encoder option the source or the profile
// does not have) run the whole tool too: below.
TEST(ConvertToolArguments, EveryMistakeIsSaid)
{
    const ScratchFolder folder("convert-tool-arguments");
    const std::string out = (folder / "film.mpg").string();
    const std::string ifo = dvd1_ifo();
    const std::string loose = fixture_path("dvd1-a.mpg").string();
    const std::string no_audio = "The title has no audio stream ";
    const std::string not_digits = " takes digits only, not \"";
    const std::string not_seconds = " takes seconds as digits with at most one decimal point, not \"";
    const std::string frame_rates = " is not one of the choices 0 to 4 (23.976, 24, 25, 29.97 and 30 pictures a second).";
    const std::string mpeg1 = "MPEG-1 Video Format";
    const std::string after_out = " is given after OUT; the options go before OUT.";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const auto title_with_out = [&](const std::vector<std::string>& extra) { return title_with(extra, out); };
    const std::vector<Case> cases{
        // --title: past the last, before the first, not a number, a
        // trailing letter, negative.
        {{"--ifo", ifo, "--title", "3", "--profile", "MPEG-1 Video Format", out},
         "The title set \"" + ifo + "\" has no title 3; its titles are 1 to 2."},
        {{"--ifo", ifo, "--title", "0", "--profile", "MPEG-1 Video Format", out},
         "The title set \"" + ifo + "\" has no title 0; its titles are 1 to 2."},
        {{"--ifo", ifo, "--title", "99999999999", "--profile", "MPEG-1 Video Format", out},
         "The title set \"" + ifo + "\" has no title 99999999999; its titles are 1 to 2."},
        {{"--ifo", ifo, "--title", "two", "--profile", "MPEG-1 Video Format", out}, "--title" + not_digits + "two\"."},
        {{"--ifo", ifo, "--title", "2x", "--profile", "MPEG-1 Video Format", out}, "--title" + not_digits + "2x\"."},
        {{"--ifo", ifo, "--title", "-1", "--profile", "MPEG-1 Video Format", out}, "--title" + not_digits + "-1\"."},
        {{"--ifo", ifo, "--title", " 2", "--profile", "MPEG-1 Video Format", out}, "--title" + not_digits + " 2\"."},
        // --audio and --subpicture: stream numbers the title lists.
        {title_with_out({"--audio", "2"}), no_audio + "2; its audio streams: 0, 1."},
        {title_with_out({"--audio", "one"}), "--audio" + not_digits + "one\"."},
        {title_with_out({"--audio", "1x"}), "--audio" + not_digits + "1x\"."},
        {title_with_out({"--audio", "-1"}), "--audio" + not_digits + "-1\"."},
        {{"--file", loose, "--audio", "8", "--profile", "MPEG-1 Video Format", out},
         no_audio + "8; its audio streams: 0, 1."},
        {title_with_out({"--subpicture", "0"}), "The title has no subpicture stream 0; its subpicture streams: none."},
        {title_with_out({"--subpicture", "x"}), "--subpicture" + not_digits + "x\"."},
        {title_with_out({"--subpicture", "0x"}), "--subpicture" + not_digits + "0x\"."},
        {title_with_out({"--subpicture", "-1"}), "--subpicture" + not_digits + "-1\"."},
        {{"--file", loose, "--subpicture", "32", "--profile", "MPEG-1 Video Format", out},
         "The title has no subpicture stream 32; its subpicture streams: none."},
        // --frame-rate: the five choices.
        {title_with_out({"--frame-rate", "5"}), "--frame-rate 5" + frame_rates},
        {title_with_out({"--frame-rate", "9"}), "--frame-rate 9" + frame_rates},
        {title_with_out({"--frame-rate", "abc"}), "--frame-rate" + not_digits + "abc\"."},
        {title_with_out({"--frame-rate", "2x"}), "--frame-rate" + not_digits + "2x\"."},
        {title_with_out({"--frame-rate", "-1"}), "--frame-rate" + not_digits + "-1\"."},
        {title_with_out({"--frame-rate", "2.0"}), "--frame-rate" + not_digits + "2.0\"."},
        // --start and --end: seconds within the title, the start first.
        {title_with_out({"--start", "3"}), "The clip's start (3 s) is not before its end (2 s)."},
        {title_with_out({"--start", "x"}), "--start" + not_seconds + "x\"."},
        {title_with_out({"--start", "1s"}), "--start" + not_seconds + "1s\"."},
        {title_with_out({"--start", "-1"}), "--start" + not_seconds + "-1\"."},
        {title_with_out({"--start", "1.2.3"}), "--start" + not_seconds + "1.2.3\"."},
        {title_with_out({"--end", "2.5"}), "--end 2.5 is past the title's end (2 s)."},
        {title_with_out({"--end", "0"}), "The clip's start (0 s) is not before its end (0 s)."},
        {title_with_out({"--start", "1.5", "--end", "1"}), "The clip's start (1.5 s) is not before its end (1 s)."},
        {title_with_out({"--end", "x"}), "--end" + not_seconds + "x\"."},
        {title_with_out({"--end", "1s"}), "--end" + not_seconds + "1s\"."},
        {title_with_out({"--end", "-1"}), "--end" + not_seconds + "-1\"."},
        {title_with_out({"--end", "1e1"}), "--end" + not_seconds + "1e1\"."},
        {title_with_out({"--end", "inf"}), "--end" + not_seconds + "inf\"."},
        // The command's shape.
        {title_with({}, "--dd.mpg"),
         "Unknown option \"--dd.mpg\". An output whose name begins with \"-\" goes after \"--\"."},
        {title_with_out({"-x"}), "Unknown option \"-x\". An output whose name begins with \"-\" goes after \"--\"."},
        {title_with_out({"--title", "1"}), "--title is given more than once."},
        {title_with_out({"--option", "mbd"}), "--option \"mbd\" is not NAME=VALUE."},
        {title_with_out({"--option", "=2"}), "--option \"=2\" is not NAME=VALUE."},
        {title_with_out({"--file", loose}), "Give --ifo or --file, not both."},
        {{"--file", loose, "--title", "1", "--profile", "MPEG-1 Video Format", out},
         "--title is for a title set (--ifo); a file has one title."},
        {{"--profile", "MPEG-1 Video Format", out}, "Give the source: --ifo PATH (with --title N) or --file PATH."},
        {{"--file", loose, out}, "Give the output profile: --profile NAME."},
        {{"--file", loose, "--profile", "No Such Profile", out},
         "No output profile is named \"No Such Profile\"; the profiles are " + quoted_profiles() + "."},
        {{"--file", loose, "--profile", "MPEG-1 Video Format"}, "Give the output file OUT."},
        {{"--file", loose, "--profile", "MPEG-1 Video Format", out, out}, "Give one output file OUT; 2 are given."},
        {{"--file", loose, "--profile", "MPEG-1 Video Format", "--start"}, "--start needs a value."},
        // A flag given twice, names given empty (an unset shell variable),
        // options after OUT.
        {title_with_out({"--overwrite", "--overwrite"}), "--overwrite is given more than once."},
        {{"--ifo", "", "--file", loose, "--profile", mpeg1, out}, "--ifo is given an empty name."},
        {{"--file", "", "--profile", mpeg1, out}, "--file is given an empty name."},
        {{"--file", loose, "--profile", "", out}, "--profile is given an empty name."},
        {{"--file", loose, "--profile", mpeg1, ""}, "The output file OUT is given an empty name."},
        {{"--file", loose, "--profile", mpeg1, "--", ""}, "The output file OUT is given an empty name."},
        {{"--file", loose, "--profile", mpeg1, out, "--overwrite"}, "--overwrite" + after_out},
        {{"--file", loose, "--profile", mpeg1, out, "--start", "1"}, "--start" + after_out},
        {{"--file", loose, out, "--profile", mpeg1}, "--profile" + after_out},
        {{"--file", loose, "--profile", mpeg1, out, "--", "x.mpg"}, "--" + after_out},
        // Encoder options' values the profile's encoders refuse, said with
        // FFmpeg's reason.
        {title_with_out({"--option", "b=-5"}),
         "--option \"b=-5\" is refused by the mpeg1video encoder: Numerical result out of range."},
        {title_with_out({"--option", "threads=99999999999"}),
         "--option \"threads=99999999999\" is refused by the mpeg1video encoder: Numerical result out of range."},
        {title_with_out({"--option", "flags=AAAA"}),
         "--option \"flags=AAAA\" is refused by the mpeg1video encoder: Invalid argument."},
        {title_with_out({"--option", "mbd=2", "--option", "mbd=9"}),
         "--option \"mbd=9\" is refused by the mpeg1video encoder: Numerical result out of range."},
        {{"--file", loose, "--profile", "MP2 - MPEG Layer-2 Audio", "--option", "b=-5", out},
         "--option \"b=-5\" is refused by the mp2 encoder: Numerical result out of range."},
        {{"--file", loose, "--profile", "PSP Video Format", "--option", "ar=-1", out},
         "--option \"ar=-1\" is refused by the aac encoder: Numerical result out of range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.arguments));
        EXPECT_EQ(mistake_of(c.arguments), c.message);
    }
    EXPECT_EQ(names_in(folder), std::vector<std::string>{});
}

// A mistake of each kind through the whole tool: the problem and the usage
// on standard error, exit code 2, nothing on standard output and nothing
// written.
TEST(ConvertToolArguments, AMistakeIsSaidWithTheUsageAndNothingIsWritten)
{
    const ScratchFolder folder("convert-tool-arguments-tool");
    const ScratchFolder notes("convert-tool-arguments-tool-notes");
    const std::string out = (folder / "film.mpg").string();
    const std::string ifo = dvd1_ifo();
    const std::vector<std::vector<std::string>> cases{
        {"--ifo", ifo, "--title", "two", "--profile", "MPEG-1 Video Format", out},
        {"--ifo", ifo, "--title", "3", "--profile", "MPEG-1 Video Format", out},
        title_with({"--audio", "2"}, out),
        title_with({"--end", "2.5"}, out),
        title_with({"--option", "b=-5"}, out),
        title_with({"-x"}, out),
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(shown(arguments));
        const std::string mistake = mistake_of(arguments);
        ASSERT_FALSE(mistake.empty());
        const ToolEnd end = run_tool(arguments, folder, notes);
        EXPECT_TRUE(end.end.exited) << "ended by signal " << end.end.signal;
        EXPECT_EQ(end.end.code, 2);
        EXPECT_EQ(end.errors, "lumadra-dump convert: " + mistake + "\n" + kUsage);
        EXPECT_EQ(end.out, "");
        EXPECT_EQ(names_in(folder), std::vector<std::string>{});
    }
}

// After "--" a name that begins with a dash is the output; numbers that
// are whole and within range are taken as given.
TEST(ConvertToolArguments, ANameBeginningWithADashGoesAfterTheOptionsEnd)
{
    const ScratchFolder folder("convert-tool-dash");
    const ScratchFolder notes("convert-tool-dash-notes");
    const ToolEnd end =
        run_tool(title_with({"--audio", "1", "--frame-rate", "2", "--start", "0.0", "--end", "1.", "--"}, "--dd.mpg"),
                 folder, notes);
    EXPECT_TRUE(end.end.exited) << "ended by signal " << end.end.signal;
    EXPECT_EQ(end.end.code, 0) << end.errors;
    EXPECT_EQ(end.out.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 25, ", 0), 0u) << end.out;
    EXPECT_TRUE(end.out.ends_with("\"output\": \"--dd.mpg\", \"messages\": []}\n")) << end.out;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"--dd.mpg"});
    const ProbedOutput probed = probe_output((folder / "--dd.mpg").string());
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 25);
}

// The keys of a summary line in order, as a JSON reader that is not ours
// finds them.
std::string keys_of(const std::string& json, const fs::path& notes)
{
    const fs::path file = notes / "line.json";
    std::ofstream(file, std::ios::binary) << json;
    int status = -1;
    return run_command("python3 -c 'import json, sys; print(\" \".join(json.load(sys.stdin).keys()))' <'" +
                           file.string() + "'",
                       &status);
}

// Refused before the run, a source that cannot be opened, a run that
// failed and a complete one: the same keys, and the output always named.
TEST(ConvertToolArguments, EverySummaryHasTheSameKeys)
{
    const ScratchFolder folder("convert-tool-keys");
    const ScratchFolder notes("convert-tool-keys-notes");
    const std::string taken = (folder / "taken.mpg").string();
    std::ofstream(taken, std::ios::binary) << "an earlier output";
    const std::string written = (folder / "film.mpg").string();
    const std::string kKeys = "status job_status frames video_frames audio_samples seconds missing_seconds output messages\n";
    // The whole title's output is about 100 kB; the notes stay far below.
    const auto small_files = [] {
        const struct rlimit limit {20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    struct Case {
        std::vector<std::string> arguments;
        std::function<void()> prepare;
        std::string status;
        std::string output;
    };
    const std::vector<Case> cases{
        {title_with({}, taken), {}, "failed", taken},
        {{"--file", (folder / "missing.mpg").string(), "--profile", "MPEG-1 Video Format", written}, {}, "failed",
         written},
        {title_with({}, written), small_files, "failed", written},
        {title_with({"--start", "0", "--end", "1"}, written), {}, "complete", written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const ToolEnd end = run_tool(c.arguments, folder, notes, c.prepare);
        EXPECT_EQ(end.end.code, c.status == "complete" ? 0 : 1);
        EXPECT_EQ(keys_of(end.out, notes), kKeys) << end.out;
        EXPECT_EQ(end.out.rfind("{\"status\": \"" + c.status + "\", ", 0), 0u) << end.out;
        EXPECT_NE(end.out.find("\"output\": " + json_quoted(c.output) + ", "), std::string::npos) << end.out;
    }
    EXPECT_EQ(read_file(taken), "an earlier output");
}

// A signal once the output is in place, right after the run or after the
// summary (the tool raises it there itself when a test asks): the end is
// reported as it was, and OUT is the complete output. A second signal
// ends the tool at once, as the signal does by default: after the summary,
// the report and the output are as they were.
TEST(ConvertToolArguments, ASignalAtTheEndLeavesTheReportAndTheOutput)
{
    struct Case {
        std::vector<const char*> moments;  // the hooks' variables set
        bool ended_by_the_signal;
    };
    const std::vector<Case> cases{
        {{"LUMADRA_DUMP_SIGNAL_AT_END"}, false},
        {{"LUMADRA_DUMP_SIGNAL_AFTER_SUMMARY"}, false},
        {{"LUMADRA_DUMP_SIGNAL_AT_END", "LUMADRA_DUMP_SIGNAL_AFTER_SUMMARY"}, true},
    };
    for (const Case& c : cases) {
        for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::to_string(signal_number) + " at " + c.moments.back() +
                         (c.moments.size() > 1 ? " and before" : ""));
            const ScratchFolder folder("convert-tool-late-signal");
            const ScratchFolder notes("convert-tool-late-signal-notes");
            const std::string output = (folder / "film.mpg").string();
            std::ofstream(output, std::ios::binary) << "an earlier output";
            const std::string summary = (notes / "summary.json").string();
            const std::string number = std::to_string(signal_number);
            const pid_t child = start_convert_tool(title_with({"--overwrite"}, output), summary,
                                                   [&] {
                                                       for (const char* moment : c.moments)
                                                           setenv(moment, number.c_str(), 1);
                                                   },
                                                   convert_tool_with_test_hooks());
            ASSERT_GT(child, 0);
            const ChildEnd end = wait_for_child(child);
            if (c.ended_by_the_signal) {
                EXPECT_FALSE(end.exited);
                EXPECT_EQ(end.signal, signal_number);
            } else {
                ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
                EXPECT_EQ(end.code, 0);
            }
            const std::string json = read_file(summary);
            EXPECT_EQ(json.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 50, ", 0), 0u) << json;
            EXPECT_TRUE(json.ends_with("\"output\": " + json_quoted(output) + ", \"messages\": []}\n")) << json;
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"film.mpg"});
            const ProbedOutput probed = probe_output(output);
            ASSERT_NE(probed.first("video"), nullptr);
            EXPECT_EQ(probed.first("video")->frames, 50);
        }
    }
}

// A signal while the source opens (the tests' build raises it as the
// opening begins): the run does not start, nothing is written, and the
// summary says "stopped" with the exit code of a stopped run.
TEST(ConvertToolArguments, ASignalWhileTheSourceOpensStopsBeforeTheRun)
{
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal_number);
        const ScratchFolder folder("convert-tool-early-signal");
        const ScratchFolder notes("convert-tool-early-signal-notes");
        const std::string output = (folder / "film.mpg").string();
        const std::string number = std::to_string(signal_number);
        const ToolEnd end = run_tool(title_with({}, output), folder, notes, [&] {
            setenv("LUMADRA_DUMP_SIGNAL_AT_OPEN", number.c_str(), 1);
        }, convert_tool_with_test_hooks());
        ASSERT_TRUE(end.end.exited) << "ended by signal " << end.end.signal;
        EXPECT_EQ(end.end.code, 1);
        EXPECT_EQ(end.out, "{\"status\": \"stopped\", \"job_status\": 0, \"frames\": 0, \"video_frames\": 0, "
                           "\"audio_samples\": 0, \"seconds\": 0.000, \"missing_seconds\": 0.000, \"output\": " +
                               json_quoted(output) + ", \"messages\": []}\n");
        EXPECT_EQ(end.errors, "");
        EXPECT_EQ(names_in(folder), std::vector<std::string>{});
    }
}

// The tool built for users obeys none of the tests' hooks: with both set
// to a stop signal it runs to the end, and their names are not in it.
TEST(ConvertToolArguments, TheToolUsersGetHasNoTestHooks)
{
    const ScratchFolder folder("convert-tool-no-hooks");
    const ScratchFolder notes("convert-tool-no-hooks-notes");
    const std::string output = (folder / "film.mpg").string();
    const ToolEnd end = run_tool(title_with({"--start", "0", "--end", "1"}, output), folder, notes, [] {
        setenv("LUMADRA_DUMP_SIGNAL_AT_OPEN", "15", 1);
        setenv("LUMADRA_DUMP_SIGNAL_AT_END", "15", 1);
        setenv("LUMADRA_DUMP_SIGNAL_AFTER_SUMMARY", "15", 1);
    });
    ASSERT_TRUE(end.end.exited) << "ended by signal " << end.end.signal;
    EXPECT_EQ(end.end.code, 0) << end.errors;
    EXPECT_EQ(end.out.rfind("{\"status\": \"complete\", \"job_status\": 0, \"frames\": 25, ", 0), 0u) << end.out;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"film.mpg"});
    // The search finds the names where they are. Each binary is read once.
    EXPECT_EQ(read_file(convert_tool()).find("LUMADRA_DUMP_SIGNAL"), std::string::npos);
    const std::string with_hooks = read_file(convert_tool_with_test_hooks());
    for (const char* name :
         {"LUMADRA_DUMP_SIGNAL_AT_OPEN", "LUMADRA_DUMP_SIGNAL_AT_END", "LUMADRA_DUMP_SIGNAL_AFTER_SUMMARY"})
        EXPECT_NE(with_hooks.find(name), std::string::npos) << name;
}

// The title's length as the tool prints it (in the refusal of an --end
// past it) is taken back as --end: the whole title is converted. Titles
// whose lengths are whole seconds, and ones cut to the millisecond.
TEST(ConvertToolArguments, TheTitlesLengthAsPrintedIsAValidEnd)
{
    const ScratchFolder folder("convert-tool-whole-end");
    const ScratchFolder notes("convert-tool-whole-end-notes");
    const auto title_set = [](const fs::path& ifo, const char* title) {
        return std::vector<std::string>{"--ifo", ifo.string(), "--title", title};
    };
    struct Case {
        std::vector<std::string> source;
        std::string length;  // as printed
    };
    const std::vector<Case> cases{
        {title_set(fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO", "2"), "2"},
        {title_set(fixture_path("rates/ntsc-151") / "VIDEO_TS" / "VTS_01_0.IFO", "1"), "5.033"},
        {title_set(fixture_path("rates/pal-77") / "VIDEO_TS" / "VTS_01_0.IFO", "1"), "3.08"},
        {{"--file", fixture_path("short.mpg").string()}, "0.48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source[1]);
        const std::string output = (folder / "film.mpg").string();
        std::vector<std::string> arguments = c.source;
        for (const char* word : {"--profile", "MPEG-1 Video Format", "--end"})
            arguments.push_back(word);
        arguments.push_back("99999");
        arguments.push_back(output);
        const ToolEnd past = run_tool(arguments, folder, notes);
        EXPECT_EQ(past.end.code, 2);
        const std::string said = "lumadra-dump convert: --end 99999 is past the title's end (";
        ASSERT_EQ(past.errors.rfind(said, 0), 0u) << past.errors;
        const std::string length = past.errors.substr(said.size(), past.errors.find(" s).") - said.size());
        EXPECT_EQ(length, c.length);

        arguments[arguments.size() - 2] = length;
        const ToolEnd end = run_tool(arguments, folder, notes);
        EXPECT_EQ(end.end.code, 0) << end.errors;
        EXPECT_EQ(end.out.rfind("{\"status\": \"complete\", ", 0), 0u) << end.out;
        EXPECT_TRUE(fs::exists(output));
        fs::remove(output);
    }
}

// The audio and subpicture streams a file carries packets of, by
// libavformat (read whole): stream number n of audio is its id's low
// three bits (AC-3 0x80+n, LPCM 0xA0+n, MPEG audio 0xC0+n), of a
// subpicture its id less 0x20.
struct CarriedStreams {
    std::vector<int> audio;
    std::vector<int> subpicture;
};

CarriedStreams carried_streams(const fs::path& file)
{
    CarriedStreams carried;
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "probesize", "100000000", 0);
    av_dict_set(&options, "analyzeduration", "100000000", 0);
    if (avformat_open_input(&format, file.c_str(), nullptr, &options) == 0) {
        if (avformat_find_stream_info(format, nullptr) >= 0) {
            for (unsigned i = 0; i < format->nb_streams; ++i) {
                const AVStream* stream = format->streams[i];
                const int id = stream->id;
                if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                    carried.audio.push_back(id & 7);
                else if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && id >= 0x20 && id < 0x40)
                    carried.subpicture.push_back(id - 0x20);
            }
        }
        avformat_close_input(&format);
    }
    av_dict_free(&options);
    std::sort(carried.audio.begin(), carried.audio.end());
    std::sort(carried.subpicture.begin(), carried.subpicture.end());
    return carried;
}

// A loose file's stream choices against the streams it carries: the scan
// lists every stream number (free channels among them), but a stream with
// no packets would make an output without it. Audio 0-8 and subpicture
// 0-31 on an authored VOB (AC-3 0x80, subpictures 0x20 and 0x21) and an
// MPEG-1 file (MPEG audio 0xC0 and 0xC1): each carried stream is taken and
// converts whole (a second of it), every other one is refused as a
// mistake in the arguments, before anything is written.
TEST(ConvertToolArguments, ALooseFilesStreamChoicesAreTheStreamsItCarries)
{
    struct Source {
        fs::path file;
        CarriedStreams truth;  // the fixture recipe's, checked against libavformat
        std::string audio_list;
        std::string subpicture_list;
    };
    const std::vector<Source> sources{
        {fixture_path("subs") / "VIDEO_TS" / "VTS_01_1.VOB", {{0}, {0, 1}}, "0", "0, 1"},
        {fixture_path("mpeg1-2mp2.mpg"), {{0, 1}, {}}, "0, 1", "none"},
    };
    const ScratchFolder folder("convert-tool-loose-streams");
    const ScratchFolder notes("convert-tool-loose-streams-notes");
    for (const Source& source : sources) {
        SCOPED_TRACE(source.file.string());
        const CarriedStreams oracle = carried_streams(source.file);
        EXPECT_EQ(oracle.audio, source.truth.audio);
        EXPECT_EQ(oracle.subpicture, source.truth.subpicture);
        struct Choice {
            const char* option;
            const char* kind;
            int stream;
            bool carried;
            const std::string* list;
        };
        std::vector<Choice> choices;
        for (int stream = 0; stream <= 8; ++stream)
            choices.push_back({"--audio", "audio", stream,
                               std::count(source.truth.audio.begin(), source.truth.audio.end(), stream) > 0,
                               &source.audio_list});
        for (int stream = 0; stream <= 31; ++stream)
            choices.push_back({"--subpicture", "subpicture", stream,
                               std::count(source.truth.subpicture.begin(), source.truth.subpicture.end(), stream) > 0,
                               &source.subpicture_list});
        for (const Choice& choice : choices) {
            SCOPED_TRACE(std::string(choice.option) + " " + std::to_string(choice.stream));
            const std::string output = (folder / "film.mpg").string();
            const std::vector<std::string> arguments{"--file", source.file.string(), choice.option,
                                                     std::to_string(choice.stream), "--profile", "MPEG-1 Video Format",
                                                     "--end", "1", output};
            const std::string misfit = "The title has no " + std::string(choice.kind) + " stream " +
                                       std::to_string(choice.stream) + "; its " + choice.kind + " streams: " +
                                       *choice.list + ".";
            EXPECT_EQ(mistake_of(arguments), choice.carried ? "" : misfit);
            if (!choice.carried)
                continue;
            // A carried stream converts, with the whole tool.
            const ToolEnd end = run_tool(arguments, folder, notes);
            EXPECT_EQ(end.end.code, 0) << end.errors;
            EXPECT_EQ(end.out.rfind("{\"status\": \"complete\", ", 0), 0u) << end.out;
            fs::remove(output);
        }
        // A refusal, with the whole tool: exit 2, the mistake and the usage,
        // and nothing written.
        for (const char* option : {"--audio", "--subpicture"}) {
            const std::string kind = option == std::string("--audio") ? "audio" : "subpicture";
            const std::string& list = kind == "audio" ? source.audio_list : source.subpicture_list;
            const std::string output = (folder / "film.mpg").string();
            const ToolEnd end = run_tool({"--file", source.file.string(), option, "5", "--profile",
                                          "MPEG-1 Video Format", output},
                                         folder, notes);
            EXPECT_EQ(end.end.code, 2);
            EXPECT_EQ(end.out, "");
            EXPECT_EQ(end.errors, "lumadra-dump convert: The title has no " + kind + " stream 5; its " + kind +
                                      " streams: " + list + ".\n" + kUsage);
            EXPECT_EQ(names_in(folder), std::vector<std::string>{});
        }
    }
}

}  // namespace

namespace {

// The title's length is cut to the millisecond when it is printed, never
// rounded up: the length as printed is always within the title, so a
// script that gives it back as --end is never refused. A loose NTSC file
// of 899 pictures (29.99663 s, whose part below the millisecond rounds
// up), opened as the tool opens it, and seeded random lengths.
TEST(ConvertToolArguments, TheLengthIsCutToTheMillisecond)
{
    const std::vector<std::string> loose{"--file", fixture_path("loose/ntsc-30s.mpg").string(), "--profile",
                                         "MPEG-1 Video Format"};
    const auto with_end = [](std::vector<std::string> arguments, const std::string& end) {
        arguments.insert(arguments.end(), {"--end", end, "out.mpg"});
        return arguments;
    };
    EXPECT_EQ(mistake_of(with_end(loose, "99999")), "--end 99999 is past the title's end (29.996 s).");
    EXPECT_EQ(mistake_of(with_end(loose, "29.996")), "");
    // A whole millisecond that a double holds a hair below it.
    ConvertArguments past;
    ASSERT_EQ(read_convert_arguments(with_end(loose, "99999"), &past), "");
    EXPECT_EQ(convert_title_misfit(past, _TITLE_INFO{}, 13076 / 25.0), "--end 99999 is past the title's end (523.04 s).");

    _TITLE_INFO title{};
    std::mt19937 random(20261215);
    for (int row = 0; row < 2000; ++row) {
        // Whole pictures at 25, 30 or 30000/1001 a second, up to an hour.
        const double rates[] = {25.0, 30.0, 30000.0 / 1001.0};
        const double seconds = double(random() % 90000 + 1) / rates[random() % 3];
        SCOPED_TRACE(seconds);
        const std::string said = convert_title_misfit(past, title, seconds);
        const std::string before = "--end 99999 is past the title's end (";
        ASSERT_EQ(said.rfind(before, 0), 0u) << said;
        const std::string length = said.substr(before.size(), said.size() - before.size() - 4);
        EXPECT_EQ(said.substr(said.size() - 4), " s).");
        ConvertArguments at_length;
        ASSERT_EQ(read_convert_arguments(with_end(loose, length), &at_length), "");
        EXPECT_EQ(convert_title_misfit(at_length, title, seconds), "") << length;
        // Cut: the last millisecond that is not past the length.
        EXPECT_LE(at_length.end->value, seconds);
        const std::optional<double> next = dump_seconds(dump_format("%.3f", at_length.end->value + 0.001));
        ASSERT_TRUE(next);
        EXPECT_GT(*next, seconds) << length;
    }
}

}  // namespace
