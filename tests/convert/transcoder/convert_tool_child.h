// lumadra-dump convert run from the tool tests: through the shell, or as a
// child process whose signals, limits and standard streams the test sets.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/dump_tool.h"
#include "tests/support/fixtures.h"

inline std::string convert_tool() { return dump_tool(4); }  // tests/convert/transcoder
// The tests' build of the tool: the same, with hooks that raise a signal at
// a moment a test names (LUMADRA_DUMP_SIGNAL_AT_OPEN, _AT_END,
// _AFTER_SUMMARY).
inline std::string convert_tool_with_test_hooks() { return convert_tool() + "-test-hooks"; }

// `text` as a JSON string, for texts whose only character JSON escapes is
// the quote.
inline std::string json_quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// The summary of a run refused before it started: every key of a run's
// summary, nothing counted, the output named as asked. `messages` is the
// JSON list's inside.
inline std::string refusal_summary(const std::string& output, const std::string& messages)
{
    return "{\"status\": \"failed\", \"job_status\": 0, \"frames\": 0, \"video_frames\": 0, "
           "\"audio_samples\": 0, \"seconds\": 0.000, \"missing_seconds\": 0.000, \"output\": " +
           json_quoted(output) + ", \"messages\": [" + messages + "]}\n";
}

// The two-second title 2 of the dvd1 fixture.
inline std::string dvd1_title_arguments()
{
    const std::string ifo = (fixture_path("dvd1") / "VIDEO_TS" / "VTS_01_0.IFO").string();
    return "--ifo '" + ifo + "' --title 2";
}

// Waits (up to ten seconds) until the run's temporary file for the output
// named `output_name` in `folder` holds more than `header_bytes`: the run
// is writing (past the container's header, it is writing pictures).
inline bool wait_until_writing(const std::filesystem::path& folder, const std::string& output_name,
                               std::uintmax_t header_bytes = 0)
{
    // The writer cuts a name to leave room for its suffix (".part-" and six
    // characters) within the 255 bytes a name may have. Where the file
    // system makes files without a name, the private file is seen only
    // among a process's open files ("FOLDER/#INODE (deleted)").
    std::string prefix = ".";
    prefix += output_name.substr(0, 255 - 13);
    prefix += ".part-";
    const std::string unnamed = folder.string() + "/#";
    namespace fs = std::filesystem;
    const auto written = [header_bytes](const fs::path& path) {
        std::error_code error;
        return fs::file_size(path, error) > header_bytes && !error;
    };
    for (int i = 0; i < 20000; ++i) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0 && written(entry.path()))
                return true;
        }
        std::error_code error;
        for (const auto& process : fs::directory_iterator("/proc", error)) {
            std::error_code unreadable;
            for (const auto& open : fs::directory_iterator(process.path() / "fd", unreadable)) {
                const fs::path target = fs::read_symlink(open.path(), unreadable);
                if (!unreadable && target.string().rfind(unnamed, 0) == 0 && written(open.path()))
                    return true;
            }
        }
        usleep(500);
    }
    return false;
}

// How a child ended: its exit code, or the signal that ended it.
struct ChildEnd {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Starts `lumadra-dump convert ARGUMENTS...` (or `program convert ...`)
// with its standard output in the file `summary` and its standard error
// discarded; `prepare` runs in the child just before the program starts
// (and may send the streams elsewhere). -1 when no child could be made.
inline pid_t start_convert_tool(const std::vector<std::string>& arguments, const std::string& summary,
                                const std::function<void()>& prepare = {},
                                const std::string& program = convert_tool())
{
    // Everything the child needs is made before the fork.
    std::vector<std::string> words{program, "convert"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen(summary.c_str(), "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(127);
        if (prepare)
            prepare();
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

inline ChildEnd wait_for_child(pid_t child)
{
    ChildEnd end;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return end;
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}
