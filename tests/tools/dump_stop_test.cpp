// How lumadra-dump ends while it waits, and what it leaves: a source that
// is no file (a fifo nobody writes, a character device) is refused at
// once by every command; a read of a source that stalls is ended by a stop
// signal at once; a stopped command leaves no private file; and of two
// outputs of one command, one that replaces an earlier file and one whose
// name was free, the free one never replaces a file that came meanwhile;
// standard streams closed from the start lead to none of its files.
//
// The stalling source is the fixture read through tests/tools/
// stalled_read_shim.cpp, preloaded into the very tool users get: its reads
// wait in a real blocking read(2) that only the test or a signal ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/dump_tool.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::string hex(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", number);
    return text;
}

// The pipes between a test and the shim: the shim says on `ready` that a
// read waits, and lets it go on when a byte comes on `go`.
struct Stall {
    Stall()
    {
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(go), 0);
    }
    ~Stall()
    {
        for (const int descriptor : {ready[0], ready[1], go[0], go[1]})
            close(descriptor);
    }
    Stall(const Stall&) = delete;
    Stall& operator=(const Stall&) = delete;

    // Whether a read of `child` waits, within `limit`: the shim has said
    // so, and the child's thread is in the read(2) of the pipe. A signal
    // sent before the read began would find no wait to break off (the
    // tool has seen the stop by then, but the read it then begins waits on
    // until a second signal: no stop can be seen in a call not yet made).
    bool waits_within(pid_t child, std::chrono::milliseconds limit) const
    {
        // A child that ended without a wait says so at once, rather than
        // after the whole limit (it is left to be reaped by wait_for).
        const auto said_until = std::chrono::steady_clock::now() + limit;
        pollfd wait{ready[0], POLLIN, 0};
        for (;;) {
            if (poll(&wait, 1, 20) == 1)
                break;
            siginfo_t ended{};
            if (waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child)
                return false;
            if (std::chrono::steady_clock::now() >= said_until)
                return false;
        }
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1)
            return false;
        // The system call the child waits in: read(2) is 0, its first
        // argument the descriptor.
        const std::string waiting = "0 0x" + hex(go[0]) + " ";
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (read_file("/proc/" + std::to_string(child) + "/syscall").rfind(waiting, 0) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void let_go() const
    {
        const char byte = 1;
        EXPECT_EQ(::write(go[1], &byte, 1), 1);
    }

    int ready[2] = {-1, -1};
    int go[2] = {-1, -1};
};

// "DEV:INODE" of a file, as the shim names the file whose reads stall.
std::string identity_of(const fs::path& file)
{
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0);
    return std::to_string(static_cast<unsigned long long>(status.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(status.st_ino));
}

struct ToolChild {
    pid_t pid = -1;
    fs::path out;     // its standard output
    fs::path errors;  // its standard error
};

// Starts the tool in `folder` with `arguments`, its standard streams into
// files in `notes`; with `stall`, the reads of `stalled` (after `reads`
// of them) wait as described above.
ToolChild start_tool(const std::vector<std::string>& arguments, const fs::path& folder, const fs::path& notes,
                     const Stall* stall = nullptr, const fs::path& stalled = {}, int reads = 0,
                     bool streams_closed = false, bool unnamed_files_refused = false,
                     bool stop_as_the_source_opens = false)
{
    ToolChild child{-1, notes / "out.txt", notes / "errors.txt"};
    // The build of the tool with the tests' hooks raises SIGTERM itself
    // just before convert opens its source.
    std::vector<std::string> words{dump_tool(2) + (stop_as_the_source_opens ? "-test-hooks" : "")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string where = folder.string();
    const std::string out = child.out.string();
    const std::string errors = child.errors.string();
    const std::string identity = stall ? identity_of(stalled) : std::string();
    const std::string asan = std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
                             // The shim comes before the sanitizer's runtime.
                             ":verify_asan_link_order=0";
    child.pid = fork();
    if (child.pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(errors.c_str(), "w", stderr) ||
            chdir(where.c_str()) != 0)
            _exit(126);
        if (streams_closed)
            for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                close(descriptor);
        if (stall) {
            setenv("LD_PRELOAD", LUMADRA_STALLED_READ_SHIM, 1);
            setenv("ASAN_OPTIONS", asan.c_str(), 1);
            setenv("LUMADRA_STALL_FILE", identity.c_str(), 1);
            setenv("LUMADRA_STALL_AFTER", std::to_string(reads).c_str(), 1);
            setenv("LUMADRA_STALL_READY_FD", std::to_string(stall->ready[1]).c_str(), 1);
            setenv("LUMADRA_STALL_GO_FD", std::to_string(stall->go[0]).c_str(), 1);
            if (unnamed_files_refused)
                setenv("LUMADRA_REFUSE_UNNAMED_FILES", "1", 1);
        }
        if (stop_as_the_source_opens)
            setenv("LUMADRA_DUMP_SIGNAL_AT_OPEN", std::to_string(SIGTERM).c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

struct ChildEnd {
    bool ended = false;   // within the limit
    bool exited = false;  // rather than ended by a signal
    int code = -1;
    int signal = 0;
};

// Waits up to `limit` for the child to end; one that has not is killed
// (and reaped), so that no test leaves a tool behind.
ChildEnd wait_for(pid_t child, std::chrono::milliseconds limit)
{
    ChildEnd end;
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0)
            return end;
        if (std::chrono::steady_clock::now() >= until) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    end.ended = true;
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

// A stop must end a wait at once. The bound is only a guard against a lost
// stop (the wait it breaks off never ends by itself): it leaves the
// sanitizers' exit its time on a machine busy with other tests, where a
// second was seen to be too short.
constexpr std::chrono::milliseconds kAtOnce{10000};
// A run that is not to wait at all: far more than it takes, far less than
// a hang.
constexpr std::chrono::seconds kNoWait{60};

// Every text of `pattern` with `from` replaced by `to`.
std::string replaced(std::string pattern, const std::string& from, const std::string& to)
{
    for (size_t at = pattern.find(from); at != std::string::npos; at = pattern.find(from, at + to.size()))
        pattern.replace(at, from.size(), to);
    return pattern;
}

// A source that cannot be read, named to every command that reads one: a
// fifo nobody writes, a character device, a missing file. Each is refused
// at once (a fifo's open does not wait for a writer), exit 1, with the
// reason and never the usage (the usage is for arguments that are not a
// command), and nothing is written.
TEST(DumpSources, AnUnreadableSourceIsExitOneWithTheReasonInEveryCommand)
{
    const ScratchFolder folder("dump-source-unreadable");
    const ScratchFolder notes("dump-source-unreadable-notes");
    ASSERT_EQ(mkfifo((folder / "in.mpg").c_str(), 0644), 0);
    struct Source {
        std::string name;
        std::string why;  // as the commands that read a file whole say it
    };
    const std::vector<Source> sources{{"in.mpg", "not a regular file or a block device"},
                                      {"/dev/zero", "not a regular file or a block device"},
                                      {"missing.mpg", "No such file or directory"}};
    // SOURCE stands for the source's name, WHY for its reason.
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        std::string errors;
    };
    const std::string failed_json = "{\"status\": \"failed\", \"job_status\": 0, \"frames\": 0, \"video_frames\": 0, "
                                    "\"audio_samples\": 0, \"seconds\": 0.000, \"missing_seconds\": 0.000, "
                                    "\"output\": \"out.mpg\", \"messages\": [";
    const std::vector<Case> cases{
        {{"strip", "--file", "SOURCE", "out.mpg"}, "", "lumadra-dump strip: cannot open the source: Can't read \"SOURCE\"\n"},
        {{"strip", "--ifo", "SOURCE", "--title", "1", "out.mpg"},
         "",
         "lumadra-dump strip: cannot open the source: Failed to open IFO\n"},
        {{"demux", "--file", "SOURCE", "--video", "out.m2v"},
         "",
         "lumadra-dump demux: cannot open the source: Can't read \"SOURCE\"\n"},
        {{"demux", "--ifo", "SOURCE", "--title", "1", "--video", "out.m2v"},
         "",
         "lumadra-dump demux: cannot open the source: Failed to open IFO\n"},
        {{"decode", "--file", "SOURCE", "--frames", "1", "--yuv", "out.yuv"}, "", "scan failed: Can't read \"SOURCE\"\n"},
        {{"decode", "--ifo", "SOURCE", "--title", "1", "--frames", "1", "--yuv", "out.yuv"}, "", "Failed to open IFO\n"},
        {{"preview", "--file", "SOURCE", "--seconds", "0", "--png", "out.png"},
         "",
         "cannot scan the file: Can't read \"SOURCE\"\n"},
        {{"scan", "SOURCE"}, "", "scan failed Can't read \"SOURCE\"\n"},
        {{"titles", "SOURCE"}, "", "Failed to open IFO\n"},
        {{"es", "SOURCE", "--yuv", "out.yuv"}, "", "lumadra-dump es: cannot read \"SOURCE\": WHY\n"},
        {{"mpa", "SOURCE", "--pcm", "out.s16"}, "", "lumadra-dump mpa: cannot read \"SOURCE\": WHY\n"},
        {{"ac3", "SOURCE", "--pcm", "out.s16"}, "", "lumadra-dump ac3: cannot read \"SOURCE\": WHY\n"},
        {{"resample", "SOURCE", "out.s16"}, "", "lumadra-dump resample: cannot read \"SOURCE\": WHY\n"},
        {{"spu", "SOURCE", "--stream", "0", "--rgba", "out.rgba"}, "", "lumadra-dump spu: cannot read \"SOURCE\": WHY\n"},
        {{"convert", "--file", "SOURCE", "--profile", "MPEG-1 Video Format", "out.mpg"},
         failed_json + "\"Can't read \\\"SOURCE\\\"\"]}\n",
         "ERROR: Can't read \"SOURCE\"\n"},
        {{"convert", "--ifo", "SOURCE", "--profile", "MPEG-1 Video Format", "out.mpg"},
         failed_json + "\"Failed to open IFO\"]}\n",
         "ERROR: Failed to open IFO\n"},
    };
    // A refusal is at once; the bound catches an open that waits (for a
    // fifo's writer) within seconds, far above a sanitizer build's start.
    constexpr std::chrono::seconds kRefusedAtOnce{5};
    for (const Source& source : sources) {
        for (const Case& c : cases) {
            std::vector<std::string> arguments;
            std::string shown;
            for (const std::string& argument : c.arguments) {
                arguments.push_back(replaced(argument, "SOURCE", source.name));
                shown += " " + arguments.back();
            }
            SCOPED_TRACE(shown);
            const ToolChild child = start_tool(arguments, folder, notes);
            ASSERT_GT(child.pid, 0);
            const ChildEnd end = wait_for(child.pid, kRefusedAtOnce);
            ASSERT_TRUE(end.ended) << "still running after " << kRefusedAtOnce.count()
                                   << " s: the source's open waits";
            EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
            EXPECT_EQ(end.code, 1);
            EXPECT_EQ(read_file(child.out), replaced(c.out, "SOURCE", source.name));
            EXPECT_EQ(read_file(child.errors),
                      replaced(replaced(c.errors, "SOURCE", source.name), "WHY", source.why));
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"in.mpg"});
        }
    }
}

// A read of the source that waits (a stalled drive or network file) is
// ended by SIGTERM at once: the command says it was stopped, and nothing
// is written -- its private file is gone.
TEST(DumpSources, AStalledReadEndsAtAStop)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        std::string errors;
    };
    const std::vector<Case> cases{
        {{"strip", "--file", "in.mpg", "out.mpg"}, "", "lumadra-dump strip: stopped by a signal; nothing was written\n"},
        {{"demux", "--file", "in.mpg", "--video", "out.m2v"},
         "",
         "lumadra-dump demux: stopped by a signal; nothing was written\n"},
        {{"es", "in.mpg", "--yuv", "out.yuv"}, "", "lumadra-dump es: stopped by a signal; nothing was written\n"},
        {{"convert", "--file", "in.mpg", "--profile", "MPEG-1 Video Format", "out.mpg"},
         "{\"status\": \"stopped\", \"job_status\": 0, \"frames\": 0, \"video_frames\": 0, \"audio_samples\": 0, "
         "\"seconds\": 0.000, \"missing_seconds\": 0.000, \"output\": \"out.mpg\", \"messages\": []}\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const ScratchFolder folder("dump-source-stalled");
        const ScratchFolder notes("dump-source-stalled-notes");
        fs::copy_file(fixture_path("dvd1-a.mpg"), folder / "in.mpg");
        const Stall stall;
        const ToolChild child = start_tool(c.arguments, folder, notes, &stall, folder / "in.mpg", 0);
        ASSERT_GT(child.pid, 0);
        if (!stall.waits_within(child.pid, kNoWait)) {
            wait_for(child.pid, kAtOnce);
            FAIL() << "the source was never read: " << read_file(child.errors);
        }
        kill(child.pid, SIGTERM);
        const ChildEnd end = wait_for(child.pid, kAtOnce);
        ASSERT_TRUE(end.ended) << "still waiting " << kAtOnce.count() << " ms after SIGTERM";
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(read_file(child.out), c.out);
        EXPECT_EQ(read_file(child.errors), c.errors);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"in.mpg"});
    }
}

// The size of the private file a child writes in `folder`: one named
// `prefix`..., or, where the file system makes files without a name, the
// one among the child's open files ("FOLDER/#INODE (deleted)"); -1: none.
long long private_file_size(pid_t child, const fs::path& folder, const std::string& prefix)
{
    for (const std::string& name : names_in(folder)) {
        if (name.rfind(prefix, 0) == 0)
            return static_cast<long long>(fs::file_size(folder / name));
    }
    const std::string unnamed = folder.string() + "/#";
    std::error_code error;
    for (const auto& open : fs::directory_iterator(fs::path("/proc") / std::to_string(child) / "fd", error)) {
        std::error_code unreadable;
        const fs::path target = fs::read_symlink(open.path(), unreadable);
        struct stat written {};
        if (!unreadable && target.string().rfind(unnamed, 0) == 0 && ::stat(open.path().c_str(), &written) == 0)
            return written.st_size;
    }
    return -1;
}

// strip stopped while it writes, by each stop signal: what it wrote goes
// with its private file, and nothing is put in place; on a file system
// that makes files without a name and on one that does not (where the
// private file has a name until the tool removes it).
TEST(DumpSources, AStoppedStripLeavesNoPrivateFile)
{
    for (const auto& [unnamed_refused, signal_number] :
         std::vector<std::pair<bool, int>>{{false, SIGINT}, {false, SIGTERM}, {false, SIGHUP},
                                           {true, SIGINT}, {true, SIGTERM}, {true, SIGHUP}}) {
        SCOPED_TRACE(std::to_string(signal_number) + (unnamed_refused ? ", unnamed files refused" : ""));
        const ScratchFolder folder("dump-strip-stopped");
        const ScratchFolder notes("dump-strip-stopped-notes");
        fs::copy_file(fixture_path("transcoder/long-small.mpg"), folder / "in.mpg");
        const Stall stall;
        // Part-way through the source: its first reads are written out.
        const ToolChild child =
            start_tool({"strip", "--file", "in.mpg", "out.mpg"}, folder, notes, &stall, folder / "in.mpg", 40, false,
                       unnamed_refused);
        ASSERT_GT(child.pid, 0);
        if (!stall.waits_within(child.pid, kNoWait)) {
            wait_for(child.pid, kAtOnce);
            FAIL() << "the source was never read: " << read_file(child.errors);
        }
        // The private file holds what was read so far (by its name where
        // the file system gives it one).
        if (unnamed_refused) {
            EXPECT_EQ(names_in(folder).size(), 2u);
        }
        EXPECT_GT(private_file_size(child.pid, folder, ".out.mpg.part-"), 0) << "no private file being written";
        kill(child.pid, signal_number);
        const ChildEnd end = wait_for(child.pid, kAtOnce);
        ASSERT_TRUE(end.ended) << "still waiting " << kAtOnce.count() << " ms after the signal";
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(read_file(child.out), "");
        EXPECT_EQ(read_file(child.errors), "lumadra-dump strip: stopped by a signal; nothing was written\n");
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"in.mpg"});
    }
}

// Two outputs of one command: the video replaces an earlier file, the PCM's
// name is free when the command begins. A file that comes to the PCM's
// name while the command reads is never replaced: the command fails
// saying so, and both names hold what they held (the two are placed
// together or not at all). When nothing comes, both are placed.
TEST(DumpSources, AFreeNameStaysFreeBesideAReplacedOne)
{
    for (const bool something_comes : {true, false}) {
        SCOPED_TRACE(something_comes ? "a file comes to the free name" : "nothing comes");
        const ScratchFolder folder("dump-two-outputs");
        const ScratchFolder notes("dump-two-outputs-notes");
        fs::copy_file(fixture_path("dvd1-a.mpg"), folder / "in.mpg");
        touch(folder / "video.m2v", "an earlier video");
        const Stall stall;
        const ToolChild child = start_tool({"demux", "--file", "in.mpg", "--video", "video.m2v", "--pcm", "audio.s16"},
                                           folder, notes, &stall, folder / "in.mpg", 2);
        ASSERT_GT(child.pid, 0);
        if (!stall.waits_within(child.pid, kNoWait)) {
            wait_for(child.pid, kAtOnce);
            FAIL() << "the source was never read: " << read_file(child.errors);
        }
        if (something_comes)
            touch(folder / "audio.s16", "came meanwhile");
        stall.let_go();
        const ChildEnd end = wait_for(child.pid, kNoWait);
        ASSERT_TRUE(end.ended);
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"audio.s16", "in.mpg", "video.m2v"}));
        if (something_comes) {
            EXPECT_EQ(end.code, 1);
            EXPECT_EQ(read_file(child.errors), "lumadra-dump demux: cannot put \"audio.s16\" in place: File exists\n");
            // Compared whole, said in short: a replaced file holds PCM.
            EXPECT_TRUE(read_file(folder / "audio.s16") == "came meanwhile")
                << "replaced: " << fs::file_size(folder / "audio.s16") << " bytes";
            EXPECT_TRUE(read_file(folder / "video.m2v") == "an earlier video")
                << "replaced: " << fs::file_size(folder / "video.m2v") << " bytes";
        } else {
            EXPECT_EQ(end.code, 0) << read_file(child.errors);
            EXPECT_EQ(read_file(child.errors), "");
            // The demultiplexed stream: the video's bytes and the PCM's, as
            // the command counted them.
            const std::string out = read_file(child.out);
            EXPECT_NE(out.find("video bytes " + std::to_string(fs::file_size(folder / "video.m2v")) + "\n"),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("pcm bytes " + std::to_string(fs::file_size(folder / "audio.s16")) + "\n"),
                      std::string::npos)
                << out;
            EXPECT_GT(fs::file_size(folder / "audio.s16"), 0u);
        }
    }
}

}  // namespace

namespace {

// The standard streams closed from the start (a job started with
// `<&- >&- 2>&-`): while the command reads and writes, none of their
// numbers leads to its source or its output, where what it prints would
// land; each is held on /dev/null.
TEST(DumpSources, ClosedStandardStreamsLeadToNoFileOfTheCommand)
{
    const ScratchFolder folder("dump-closed-streams");
    const ScratchFolder notes("dump-closed-streams-notes");
    fs::copy_file(fixture_path("transcoder/long-small.mpg"), folder / "in.mpg");
    const Stall stall;
    const ToolChild child =
        start_tool({"strip", "--file", "in.mpg", "out.mpg"}, folder, notes, &stall, folder / "in.mpg", 40, true);
    ASSERT_GT(child.pid, 0);
    if (!stall.waits_within(child.pid, kNoWait)) {
        wait_for(child.pid, kAtOnce);
        FAIL() << "the source was never read";
    }
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(descriptor);
        const fs::path link = "/proc/" + std::to_string(child.pid) + "/fd/" + std::to_string(descriptor);
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(link, error).string(), "/dev/null");
    }
    stall.let_go();
    const ChildEnd end = wait_for(child.pid, kNoWait);
    ASSERT_TRUE(end.ended);
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(read_file(folder / "out.mpg"), read_file(folder / "in.mpg"));
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"in.mpg", "out.mpg"}));
}

}  // namespace

namespace {

// The stall table: a source whose reads stall after `reads` reads of one
// of its files, in every stage of a command (opening, the scan, the run),
// ended by one SIGTERM. A stop may be lost in none of them: nothing after
// it may clear it (a reopened source would be read, and wait, again).
enum class Source { LooseFile, TitleSet };

struct StallRow {
    std::string name;  // the row's CTest name
    std::vector<std::string> command;
    Source source;
    std::string stalled;  // the file of the source whose reads stall
    int reads;            // reads of it that go through first
    // After the stop: what each stream says, and a file the stopped run
    // kept beside the earlier one (convert stopped in its run), if any.
    std::string out;
    std::string errors;
    std::string kept;
};

// A row is shown by its name.
void PrintTo(const StallRow& row, std::ostream* out) { *out << row.name; }

constexpr const char* kEarlierText = "an earlier file, kept byte for byte";

std::string stopped_line(const char* command)
{
    return std::string("lumadra-dump ") + command + ": stopped by a signal; nothing was written\n";
}

// convert stopped before its run: the summary of a run that never began.
const std::string kConvertStoppedBeforeTheRun =
    "{\"status\": \"stopped\", \"job_status\": 0, \"frames\": 0, \"video_frames\": 0, \"audio_samples\": 0, "
    "\"seconds\": 0.000, \"missing_seconds\": 0.000, \"output\": \"out.mpg\", \"messages\": []}\n";
// convert stopped in its run: its summary's status and its output's name;
// the counts depend on how far the run got before the read stalled.
constexpr const char* kConvertStoppedInTheRun = "{\"status\": \"stopped\", ";

std::vector<StallRow> stall_rows()
{
    const std::vector<std::string> strip{"strip", "--file", "in.mpg", "out.mpg"};
    const std::vector<std::string> strip_ifo{"strip", "--ifo", "VIDEO_TS/VTS_01_0.IFO", "--title", "1", "out.mpg"};
    const std::vector<std::string> demux{"demux", "--file", "in.mpg", "--video", "out.mpg"};
    const std::vector<std::string> demux_ifo{"demux", "--ifo", "VIDEO_TS/VTS_01_0.IFO", "--title", "1",
                                             "--video", "out.mpg"};
    const std::vector<std::string> es{"es", "in.mpg", "--yuv", "out.mpg"};
    const std::vector<std::string> convert{"convert", "--file", "in.mpg", "--profile", "MPEG-1 Video Format",
                                           "--overwrite", "out.mpg"};
    const std::vector<std::string> convert_ifo{"convert", "--ifo", "VIDEO_TS/VTS_01_0.IFO", "--profile",
                                               "MPEG-1 Video Format", "--overwrite", "out.mpg"};
    const std::string vob = "VIDEO_TS/VTS_01_1.VOB";
    const std::string ifo = "VIDEO_TS/VTS_01_0.IFO";
    // The fixture's loose file is read whole in about 30 reads, the title's
    // VOB in about 30 (strip, demux) or 40 (convert).
    std::vector<StallRow> rows;
    for (const int reads : {0, 2, 10, 25}) {
        const std::string n = std::to_string(reads);
        rows.push_back({"strip_file_" + n, strip, Source::LooseFile, "in.mpg", reads, "", stopped_line("strip"), ""});
        rows.push_back({"strip_ifo_" + n, strip_ifo, Source::TitleSet, vob, reads, "", stopped_line("strip"), ""});
        rows.push_back({"demux_file_" + n, demux, Source::LooseFile, "in.mpg", reads, "", stopped_line("demux"), ""});
        rows.push_back({"demux_ifo_" + n, demux_ifo, Source::TitleSet, vob, reads, "", stopped_line("demux"), ""});
    }
    for (const int reads : {0, 2, 10})
        rows.push_back({"es_" + std::to_string(reads), es, Source::LooseFile, "in.mpg", reads, "", stopped_line("es"),
                        ""});
    // The IFO itself stalls while it is parsed.
    for (const int reads : {0, 1}) {
        const std::string n = std::to_string(reads);
        rows.push_back({"strip_ifo_parse_" + n, strip_ifo, Source::TitleSet, ifo, reads, "", stopped_line("strip"),
                        ""});
        rows.push_back({"convert_ifo_parse_" + n, convert_ifo, Source::TitleSet, ifo, reads,
                        kConvertStoppedBeforeTheRun, "", ""});
    }
    // convert --file scans the file (its first 50 reads or so), then opens
    // it again for its length and for the run (about 90 reads in all);
    // --ifo opens the title's VOB for its length, then again for the run.
    for (const int reads : {0, 2, 10, 25}) {
        const std::string n = std::to_string(reads);
        rows.push_back({"convert_file_scan_" + n, convert, Source::LooseFile, "in.mpg", reads,
                        kConvertStoppedBeforeTheRun, "", ""});
    }
    for (const int reads : {0, 2})
        rows.push_back({"convert_ifo_open_" + std::to_string(reads), convert_ifo, Source::TitleSet, vob, reads,
                        kConvertStoppedBeforeTheRun, "", ""});
    for (const int reads : {65, 85})
        rows.push_back({"convert_file_run_" + std::to_string(reads), convert, Source::LooseFile, "in.mpg", reads,
                        kConvertStoppedInTheRun, "", "out (2).mpg"});
    for (const int reads : {20, 30})
        rows.push_back({"convert_ifo_run_" + std::to_string(reads), convert_ifo, Source::TitleSet, vob, reads,
                        kConvertStoppedInTheRun, "", "out (2).mpg"});
    return rows;
}

class StallTable : public ::testing::TestWithParam<StallRow> {};

// One SIGTERM while a read of the source waits ends the command: it says it
// was stopped, the earlier file at its output's name is as it was, and no
// private file (`.NAME.part-*`, `.NAME.earlier-*`) is left.
TEST_P(StallTable, OneStopEndsTheCommand)
{
    const StallRow& row = GetParam();
    const ScratchFolder folder("dump-stall-table");
    const ScratchFolder notes("dump-stall-table-notes");
    std::vector<std::string> inputs;
    if (row.source == Source::LooseFile) {
        fs::copy_file(fixture_path("dvd1-a.mpg"), folder / "in.mpg");
        inputs = {"in.mpg"};
    } else {
        fs::create_directory(folder / "VIDEO_TS");
        for (const char* name : {"VTS_01_0.IFO", "VTS_01_1.VOB"})
            fs::copy_file(fixture_path("dvd1") / "VIDEO_TS" / name, folder / "VIDEO_TS" / name);
        inputs = {"VIDEO_TS"};
    }
    touch(folder / "out.mpg", kEarlierText);
    const Stall stall;
    const ToolChild child = start_tool(row.command, folder, notes, &stall, folder / row.stalled, row.reads);
    ASSERT_GT(child.pid, 0);
    if (!stall.waits_within(child.pid, kNoWait)) {
        const ChildEnd early = wait_for(child.pid, kAtOnce);
        FAIL() << "no read waited (ended: " << early.ended << ", code " << early.code
               << "): " << read_file(child.out) << read_file(child.errors);
    }
    // The only signal the child gets: the read waits on until a signal
    // breaks it off, so an end is the stop's.
    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    // A stop ends a wait at once; the bound only keeps a lost stop from
    // hanging the test.
    const ChildEnd end = wait_for(child.pid, kAtOnce);
    ASSERT_TRUE(end.ended) << "still running 10 s after SIGTERM: the stop was lost";
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.code, 1);
    const std::string out = read_file(child.out);
    if (row.out == kConvertStoppedInTheRun) {
        EXPECT_EQ(out.rfind(row.out, 0), 0u) << out;
        EXPECT_NE(out.find("\"output\": \"" + row.kept + "\""), std::string::npos) << out;
    } else {
        EXPECT_EQ(out, row.out);
    }
    const std::string errors = read_file(child.errors);
    if (row.out == kConvertStoppedInTheRun) {
        // What the run's encoders and a read broken off by the stop said
        // varies with where the stop met the run; no error, and no usage.
        EXPECT_EQ(errors.find("ERROR"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("usage"), std::string::npos) << errors;
    } else {
        EXPECT_EQ(errors, row.errors);
    }
    EXPECT_EQ(read_file(folder / "out.mpg"), kEarlierText);
    std::vector<std::string> names = inputs;
    names.push_back("out.mpg");
    if (!row.kept.empty())
        names.push_back(row.kept);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names_in(folder), names);
    if (row.source == Source::TitleSet) {
        EXPECT_EQ(names_in(folder / "VIDEO_TS"), (std::vector<std::string>{"VTS_01_0.IFO", "VTS_01_1.VOB"}));
    }
}

// A stop asked for before the source opens (the tool raises SIGTERM itself
// just before): no read of the source begins, though every read would
// stall from the first, and convert says it was stopped. Were the stop
// cleared by an open, the scan's or the title's reads would wait for good.
TEST(DumpSources, AStopBeforeTheOpenIsKeptByEveryOpen)
{
    for (const bool title_set : {false, true}) {
        SCOPED_TRACE(title_set ? "--ifo" : "--file");
        const ScratchFolder folder("dump-stop-before-open");
        const ScratchFolder notes("dump-stop-before-open-notes");
        fs::path stalled = folder / "in.mpg";
        std::vector<std::string> arguments{"convert", "--file", "in.mpg"};
        if (title_set) {
            fs::create_directory(folder / "VIDEO_TS");
            for (const char* name : {"VTS_01_0.IFO", "VTS_01_1.VOB"})
                fs::copy_file(fixture_path("dvd1") / "VIDEO_TS" / name, folder / "VIDEO_TS" / name);
            stalled = folder / "VIDEO_TS" / "VTS_01_1.VOB";
            arguments = {"convert", "--ifo", "VIDEO_TS/VTS_01_0.IFO"};
        } else {
            fs::copy_file(fixture_path("dvd1-a.mpg"), stalled);
        }
        for (const char* word : {"--profile", "MPEG-1 Video Format", "out.mpg"})
            arguments.push_back(word);
        const Stall stall;
        const ToolChild child = start_tool(arguments, folder, notes, &stall, stalled, 0, false, false, true);
        ASSERT_GT(child.pid, 0);
        // Nothing breaks off a read that waits here: the tool's one signal
        // came before it. The bound only keeps a lost stop from hanging the
        // test.
        const ChildEnd end = wait_for(child.pid, kAtOnce);
        ASSERT_TRUE(end.ended) << "still running 10 s after its stop: a read of the source waits";
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
        EXPECT_EQ(end.code, 1);
        EXPECT_EQ(read_file(child.out), kConvertStoppedBeforeTheRun);
        EXPECT_EQ(read_file(child.errors), "");
        EXPECT_FALSE(fs::exists(folder / "out.mpg"));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StallTable, ::testing::ValuesIn(stall_rows()),
                         [](const ::testing::TestParamInfo<StallRow>& info) { return info.param.name; });

}  // namespace
