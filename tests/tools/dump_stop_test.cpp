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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        if (poll(&wait, 1, int(limit.count())) != 1 || ::read(ready[0], &byte, 1) != 1)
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
                     bool streams_closed = false, bool unnamed_files_refused = false)
{
    ToolChild child{-1, notes / "out.txt", notes / "errors.txt"};
    std::vector<std::string> words{dump_tool(2)};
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

// A stop must end a wait at once; the bound leaves the sanitizers' exit
// their time.
constexpr std::chrono::milliseconds kAtOnce{1000};
// A run that is not to wait at all: far more than it takes, far less than
// a hang.
constexpr std::chrono::seconds kNoWait{60};

std::string usage_of(const std::string& usage) { return "usage: lumadra-dump " + usage + "\n"; }

const std::string kStripUsage = usage_of("strip (--ifo PATH --title N [--angle A] | --file PATH) OUT   (titles from 1)");
const std::string kDemuxUsage =
    usage_of("demux (--ifo PATH --title N | --file PATH) [--audio K] [--video OUT.m2v] [--pcm OUT.s16]");

// A source that is not a regular file or a block device, named to every
// command that reads one: refused at once (its open does not wait for a
// writer), with the reason, and nothing is written.
TEST(DumpSources, AFifoOrACharacterDeviceIsRefusedAtOnce)
{
    const ScratchFolder folder("dump-source-fifo");
    const ScratchFolder notes("dump-source-fifo-notes");
    ASSERT_EQ(mkfifo((folder / "in.mpg").c_str(), 0644), 0);
    const std::string cannot_read = "cannot read \"in.mpg\": not a regular file or a block device";
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string out;
        std::string errors;
    };
    const std::vector<Case> cases{
        {{"strip", "--file", "in.mpg", "out.mpg"}, 2, "", "cannot open the source\nCan't read \"in.mpg\"\n" + kStripUsage},
        {{"strip", "--file", "/dev/zero", "out.mpg"},
         2,
         "",
         "cannot open the source\nCan't read \"/dev/zero\"\n" + kStripUsage},
        {{"demux", "--file", "in.mpg", "--video", "out.m2v"},
         2,
         "",
         "cannot open the source\nCan't read \"in.mpg\"\n" + kDemuxUsage},
        {{"decode", "--file", "in.mpg", "--frames", "1", "--yuv", "out.yuv"},
         1,
         "",
         "scan failed: Can't read \"in.mpg\"\n"},
        {{"preview", "--file", "in.mpg", "--seconds", "0", "--png", "out.png"},
         1,
         "",
         "cannot scan the file: Can't read \"in.mpg\"\n"},
        {{"scan", "in.mpg"}, 1, "", "scan failed Can't read \"in.mpg\"\n"},
        {{"titles", "in.mpg"}, 1, "", "Failed to open IFO\n"},
        {{"es", "in.mpg", "--yuv", "out.yuv"}, 1, "", "lumadra-dump es: " + cannot_read + "\n"},
        {{"mpa", "in.mpg", "--pcm", "out.s16"}, 1, "", "lumadra-dump mpa: " + cannot_read + "\n"},
        {{"ac3", "in.mpg", "--pcm", "out.s16"}, 1, "", "lumadra-dump ac3: " + cannot_read + "\n"},
        {{"resample", "in.mpg", "out.s16"}, 1, "", "lumadra-dump resample: " + cannot_read + "\n"},
        {{"spu", "in.mpg", "--stream", "0", "--rgba", "out.rgba"}, 1, "", "lumadra-dump spu: " + cannot_read + "\n"},
        {{"convert", "--file", "in.mpg", "--profile", "MPEG-1 Video Format", "out.mpg"},
         1,
         "{\"status\": \"failed\", \"job_status\": 0, \"frames\": 0, \"video_frames\": 0, \"audio_samples\": 0, "
         "\"seconds\": 0.000, \"missing_seconds\": 0.000, \"output\": \"out.mpg\", \"messages\": [\"Can't read \\\"in.mpg\\\"\"]}\n",
         "ERROR: Can't read \"in.mpg\"\n"},
        {{"convert", "--ifo", "in.mpg", "--profile", "MPEG-1 Video Format", "out.mpg"},
         1,
         "{\"status\": \"failed\", \"job_status\": 0, \"frames\": 0, \"video_frames\": 0, \"audio_samples\": 0, "
         "\"seconds\": 0.000, \"missing_seconds\": 0.000, \"output\": \"out.mpg\", \"messages\": [\"Failed to open IFO\"]}\n",
         "ERROR: Failed to open IFO\n"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += " " + argument;
        SCOPED_TRACE(shown);
        const ToolChild child = start_tool(c.arguments, folder, notes);
        ASSERT_GT(child.pid, 0);
        const ChildEnd end = wait_for(child.pid, kNoWait);
        ASSERT_TRUE(end.ended) << "still waiting after " << kNoWait.count() << " s";
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(read_file(child.out), c.out);
        EXPECT_EQ(read_file(child.errors), c.errors);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"in.mpg"});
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
