// The files lumadra-dump's commands write: never one of their inputs (by any
// spelling, through a hard or symbolic link, or a file of the source's
// DVD), never through a link or into a fifo at the name, never truncated in
// place; a regular file there is replaced only by a whole new one.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/dump_tool.h"
#include "tests/support/fixtures.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// One command's arguments with "IN" and "OUT" standing for its input and
// its output.
struct Command {
    const char* name;
    const char* arguments;
    const char* input;  // a fixture (below the fixture folder) copied to IN
};

// Every command that writes a file, each with an input it can read.
const Command kCommands[] = {
    {"strip", "strip --file IN OUT", "dvd1-a.mpg"},
    {"demux", "demux --file IN --video OUT", "dvd1-a.mpg"},
    {"decode", "decode --file IN --frames 2 --yuv OUT", "dvd1-a.mpg"},
    {"preview", "preview --file IN --seconds 0 --png OUT", "dvd1-a.mpg"},
    {"es", "es IN --yuv OUT", "video-es/intra.m2v"},
    {"mpa", "mpa IN --pcm OUT", "fuzz-seeds/mpa/layer2-192k-stereo.mp2"},
    {"ac3", "ac3 IN --pcm OUT", "fuzz-seeds/ac3/stereo-448k.ac3"},
    {"resample", "resample IN OUT", "ps-oracles/lpcm16.s16"},
    {"spu", "spu IN --stream 0 --rgba OUT", "spu/spumux.vob"},
};

// Named in test output by its command.
void PrintTo(const Command& command, std::ostream* out) { *out << command.arguments; }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string with(std::string arguments, const std::string& input, const std::string& output)
{
    arguments.replace(arguments.find("IN"), 2, quoted(input));
    arguments.replace(arguments.find("OUT"), 3, quoted(output));
    return arguments;
}

struct ToolRun {
    int status = -1;
    std::string errors;  // what the tool wrote to stderr
};

// Runs the tool in `folder` (so that names may be relative), its standard
// output dropped.
ToolRun run_tool(const fs::path& folder, const std::string& arguments, const std::string& shell_prefix = "")
{
    const HangGuard guard(std::chrono::seconds(120));
    ToolRun run;
    // The tool ends itself before the guard would (a fifo opened for
    // writing waits for a reader forever), so that no hung child is left.
    run.errors = run_command("cd " + quoted(folder.string()) + " && " + shell_prefix + "timeout -k 5 90 " +
                                 quoted(dump_tool(2)) + " " + arguments + " 2>&1 >/dev/null",
                             &run.status);
    return run;
}

// What a folder holds: each name with its kind and, for a file, its bytes.
std::map<std::string, std::string> contents(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        std::string& what = found[entry.path().filename().string()];
        if (fs::is_symlink(status))
            what = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_fifo(status))
            what = "fifo";
        else if (fs::is_directory(status))
            what = "folder";
        else
            what = read_file(entry.path());
    }
    return found;
}

class DumpOutput : public ::testing::TestWithParam<Command> {
protected:
    void SetUp() override
    {
        fs::copy_file(fixture_path(GetParam().input), scratch_ / "in.bin");
        fs::create_directories(scratch_ / "sub");
    }
    const ScratchFolder scratch_{"dump-output"};
};

// Each spelling of the input, and each link to it, given as OUT: refused
// with the reason before any work, exit status 1, the input byte-identical
// and nothing new in the folder.
TEST_P(DumpOutput, RefusesItsInputAsItsOutput)
{
    const Command& c = GetParam();
    const std::string input_bytes = read_file(scratch_ / "in.bin");
    fs::create_hard_link(scratch_ / "in.bin", scratch_ / "hard.bin");
    fs::create_symlink("in.bin", scratch_ / "soft.bin");
    const auto before = contents(scratch_);
    struct Spelling {
        std::string input;
        std::string output;
        std::string message;
    };
    const Spelling spellings[] = {
        {"in.bin", "in.bin", "The output file \"in.bin\" is one of the source files."},
        {"in.bin", "./sub/../in.bin", "The output file \"./sub/../in.bin\" is one of the source files."},
        {"in.bin", (scratch_ / "in.bin").string(),
         "The output file \"" + (scratch_ / "in.bin").string() + "\" is one of the source files."},
        {"sub/../in.bin", "in.bin", "The output file \"in.bin\" is one of the source files."},
        {"in.bin", "hard.bin", "The output file \"hard.bin\" is one of the source files."},
        {"hard.bin", "in.bin", "The output file \"in.bin\" is one of the source files."},
        {"in.bin", "soft.bin", "The output file \"soft.bin\" is one of the source files."},
        {"soft.bin", "in.bin", "The output file \"in.bin\" is one of the source files."},
    };
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.input + " -> " + s.output);
        const ToolRun run = run_tool(scratch_, with(c.arguments, s.input, s.output));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "lumadra-dump " + std::string(c.name) + ": " + s.message + "\n");
        EXPECT_EQ(read_file(scratch_ / "in.bin"), input_bytes);
        EXPECT_EQ(contents(scratch_), before);
    }
}

// A link at OUT (to a file, or to nothing) or a fifo there: refused with the
// reason; the link, what it leads to and the fifo stay as they were.
TEST_P(DumpOutput, NeverWritesThroughALinkOrIntoAFifoAtItsOutput)
{
    const Command& c = GetParam();
    touch(scratch_ / "sub" / "mine.txt", "my notes");
    fs::create_symlink("sub/mine.txt", scratch_ / "to-file.out");
    fs::create_symlink("sub/nothing.txt", scratch_ / "to-nothing.out");
    ASSERT_EQ(::mkfifo((scratch_ / "fifo.out").c_str(), 0644), 0);
    const auto before = contents(scratch_);
    const auto sub_before = contents(scratch_ / "sub");
    const std::pair<const char*, const char*> cases[] = {
        {"to-file.out", "\"to-file.out\" is a symbolic link."},
        {"to-nothing.out", "\"to-nothing.out\" is a symbolic link."},
        {"fifo.out", "\"fifo.out\" is not a regular file."},
    };
    for (const auto& [output, message] : cases) {
        SCOPED_TRACE(output);
        const ToolRun run = run_tool(scratch_, with(c.arguments, "in.bin", output));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "lumadra-dump " + std::string(c.name) + ": " + message + "\n");
        EXPECT_EQ(contents(scratch_), before);
        EXPECT_EQ(contents(scratch_ / "sub"), sub_before);
    }
}

// An earlier file at OUT is replaced by a whole new one: a hard link to the
// earlier file keeps its bytes (it was not truncated and written in place),
// and the run's output is the one a free name gets.
TEST_P(DumpOutput, ReplacesAnEarlierFileOnlyWithAWholeNewOne)
{
    const Command& c = GetParam();
    ASSERT_EQ(run_tool(scratch_, with(c.arguments, "in.bin", "free.out")).errors, "");
    const std::string made = read_file(scratch_ / "free.out");
    ASSERT_FALSE(made.empty());
    touch(scratch_ / "earlier.out", "an earlier output");
    fs::create_hard_link(scratch_ / "earlier.out", scratch_ / "sub" / "kept.out");
    const ToolRun run = run_tool(scratch_, with(c.arguments, "in.bin", "earlier.out"));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(read_file(scratch_ / "earlier.out"), made);
    EXPECT_EQ(read_file(scratch_ / "sub" / "kept.out"), "an earlier output");
    EXPECT_EQ(contents(scratch_ / "sub"), (std::map<std::string, std::string>{{"kept.out", "an earlier output"}}));
    EXPECT_EQ(names_in(scratch_), (std::vector<std::string>{"earlier.out", "free.out", "in.bin", "sub"}));
}

// A file that cannot be written whole (a file-size limit of 4 KiB) is not
// put in place: the earlier file at OUT stays, no private file is left, and
// the tool fails with the reason.
TEST_P(DumpOutput, AnOutputThatCannotBeWrittenWholeLeavesTheEarlierFile)
{
    const Command& c = GetParam();
    ASSERT_EQ(run_tool(scratch_, with(c.arguments, "in.bin", "free.out")).errors, "");
    if (fs::file_size(scratch_ / "free.out") <= 4096)
        GTEST_SKIP() << c.name << " writes less than the limit";
    touch(scratch_ / "earlier.out", "an earlier output");
    const ToolRun run = run_tool(scratch_, with(c.arguments, "in.bin", "earlier.out"), "ulimit -f 4 && ");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("lumadra-dump " + std::string(c.name) + ": cannot write \"earlier.out\": File too large\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(read_file(scratch_ / "earlier.out"), "an earlier output");
    EXPECT_EQ(names_in(scratch_), (std::vector<std::string>{"earlier.out", "free.out", "in.bin", "sub"}));
}

INSTANTIATE_TEST_SUITE_P(Commands, DumpOutput, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// A source's DVD folder: no file of it, nor a new file that would join it,
// is ever an output; two outputs of one run never share a name.
TEST(DumpOutputOfADisc, RefusesTheDiscsFilesAndANameGivenTwice)
{
    const ScratchFolder scratch("dump-output-disc");
    fs::copy(fixture_path("dvd1"), scratch / "dvd1", fs::copy_options::recursive);
    const fs::path video_ts = scratch / "dvd1" / "VIDEO_TS";
    const auto before = contents(video_ts);
    const std::string ifo = (video_ts / "VTS_01_0.IFO").string();
    struct Case {
        std::string arguments;
        std::string errors;
    };
    const Case cases[] = {
        {"strip --ifo '" + ifo + "' --title 1 dvd1/VIDEO_TS/VTS_01_1.VOB",
         "lumadra-dump strip: The output file \"dvd1/VIDEO_TS/VTS_01_1.VOB\" is one of the source files.\n"},
        {"strip --ifo '" + ifo + "' --title 1 dvd1/VIDEO_TS/VIDEO_TS.IFO",
         "lumadra-dump strip: The output file \"dvd1/VIDEO_TS/VIDEO_TS.IFO\" is one of the source files.\n"},
        {"demux --ifo '" + ifo + "' --title 1 --video dvd1/VIDEO_TS/VTS_01_2.VOB",
         "lumadra-dump demux: The output file \"dvd1/VIDEO_TS/VTS_01_2.VOB\" would become a file of the "
         "source's DVD.\n"},
        {"decode --ifo '" + ifo + "' --title 1 --frames 1 --yuv same.out --pcm ./same.out",
         "lumadra-dump decode: \"./same.out\" is named for two outputs.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = run_tool(scratch, c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(contents(video_ts), before);
        EXPECT_EQ(names_in(scratch), std::vector<std::string>{"dvd1"});
    }
}

}  // namespace
