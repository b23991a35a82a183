// Writing the output: a write the system refuses fails the run with its
// reason and leaves nothing behind; a replacing rename the system refuses
// keeps the output beside the name asked instead of losing it; the
// two-pass log is written like an output; the file mask stays the
// process's.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/file_permissions.h"
#include "tests/support/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

// A run with the folders' permissions holding, also for root.
ConversionResult run_with_permissions_enforced(const ConversionInput& input)
{
    RecordingReporter reporter;
    const PermissionsEnforced enforced;
    return RunConversion(input, reporter);
}

struct WriteFailureRow {
    const char* label;
    const char* source;   // a fixture: a loose file, or "" for the 2 s title
    const char* profile;
    rlim_t limit;         // bytes
    int status;           // the job's
    int frames;           // pictures taken before the failure
};

// A write the system refuses, wherever it comes -- the header, the middle
// of the stream, the trailer -- fails the run with the system's reason and
// leaves nothing behind.
TEST(TranscoderWrite, AWriteFailureFailsTheRunWithItsReason)
{
    const WriteFailureRow rows[] = {
        // Not one byte may be written: the header's bytes are refused.
        {"header", "", "MPEG-4 Video Format", 0, 22, 0},
        // The limit cuts the stream long before its end.
        {"middle of the stream", "transcoder/long-small.mpg", "MPEG-1 Video Format", 40000, 0, 6},
        // The 2 s output is 92160 bytes: its last ones go out at the trailer.
        {"trailer", "", "MPEG-1 Video Format", 92000, 0, 50},
    };
    for (const WriteFailureRow& row : rows) {
        SCOPED_TRACE(row.label);
        ConversionSource source;
        if (*row.source) {
            dvd_set_decode_mode(kDecodeAudioVideo);
            source.open.audio_format = -1;
            ASSERT_TRUE(source.open_file(fixture_path(row.source).string())) << LastErrorText;
        } else {
            ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
        }
        const ScratchFolder scratch("file-size-limit");
        const fs::path& folder = scratch.path;
        _JOB_OPTIONS job = profile_job(row.profile, (folder / "film.out").string());
        RecordingReporter reporter;
        ConversionResult result;
        {
            const FileSizeLimit limit(row.limit);
            result = RunConversion(source.input(&job), reporter);
        }
        source.close();
        EXPECT_EQ(result.end, ConversionEnd::Failed);
        EXPECT_EQ(job.status, row.status);
        EXPECT_EQ(result.frames_done, row.frames);
        EXPECT_EQ(result.messages, std::vector<std::string>{"Ocurred error while writing file: File too large"});
        ASSERT_EQ(reporter.boxes.size(), 1u);
        EXPECT_EQ(reporter.boxes[0].caption, "ERROR");
        EXPECT_TRUE(reporter.states.empty());
        EXPECT_EQ(result.output_path, "");
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

// The private file beside the output that cannot be made says why.
TEST(TranscoderWrite, AnOutputFolderThatTakesNoFileSaysWhy)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder scratch("read-only-folder");
    const fs::path folder = scratch / "read-only";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string output = (folder / "film.mpg").string();
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output);
    const ConversionResult result = run_with_permissions_enforced(source.input(&job));
    source.close();
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(result.end, ConversionEnd::Failed);
    EXPECT_EQ(job.status, 7);
    EXPECT_EQ(result.messages,
              std::vector<std::string>{"Could not open output file \"" + output + "\": Permission denied."});
    EXPECT_TRUE(fs::is_empty(folder));
}

// In a folder with the sticky bit, a file of another user may be written
// but not replaced by a rename: the complete output is kept as " (2)" and
// the run says why.
TEST(TranscoderWrite, AReplacingRenameThatFailsKeepsTheOutputBeside)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder scratch("sticky");
    const fs::path folder = scratch / "shared";
    fs::create_directory(folder);
    const fs::path output = folder / "film.mpg";
    touch(output, "another user's output");
    ASSERT_EQ(::chmod(output.c_str(), 0666), 0);
    ASSERT_EQ(::chown(output.c_str(), 4321, 4321), 0);
    ASSERT_EQ(::chown(folder.c_str(), 4321, 4321), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output.string());
    ConversionInput input = source.input(&job);
    input.replace_existing = true;
    const ConversionResult result = run_with_permissions_enforced(input);
    source.close();
    const std::string beside = (folder / "film (2).mpg").string();
    const std::string reason = "The file \"" + output.string() + "\" could not be replaced: Operation not permitted.";
    const std::string said = "The output was saved as \"" + beside + "\": " + reason;
    EXPECT_EQ(result.end, ConversionEnd::Complete);
    EXPECT_EQ(result.messages, std::vector<std::string>{said});
    EXPECT_EQ(result.not_replaced_reason, reason);
    EXPECT_EQ(result.output_path, beside);
    EXPECT_EQ(read_file(output), "another user's output");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"film (2).mpg", "film.mpg"}));
}

constexpr const char* kKept = "a file of the user's";

enum class AtLog { LinkToSource, LinkToUsersFile, HardLinkToSource, Folder, EarlierLog };

struct PassLogRow {
    const char* label;
    AtLog at_log;
    std::string message;  // "" none; %L the log's name
};

// The first pass's statistics log keeps its name (the second pass finds it
// there) but is written like any output: never through a link, never over
// one of the source's files or into a folder -- the run fails with the
// reason and every file there stays as it was -- while an earlier log is
// replaced whole.
TEST(TranscoderWrite, TheTwoPassLogIsWrittenLikeAnOutput)
{
    const PassLogRow rows[] = {
        {"link to the source", AtLog::LinkToSource,
         "Can't create log filename: The output file \"%L\" is one of the source files."},
        {"link to a user's file", AtLog::LinkToUsersFile, "Can't create log filename: \"%L\" is a symbolic link."},
        {"hard link to the source", AtLog::HardLinkToSource,
         "Can't create log filename: The output file \"%L\" is one of the source files."},
        {"folder", AtLog::Folder, "Can't create log filename: \"%L\" is a folder."},
        {"earlier log", AtLog::EarlierLog, ""},
    };
    for (const PassLogRow& row : rows) {
        SCOPED_TRACE(row.label);
        const ScratchFolder scratch("pass-log");
        const fs::path& folder = scratch.path;
        const fs::path film = folder / "source" / "film.mpg";
        fs::create_directories(film.parent_path());
        fs::copy_file(fixture_path("vcd.mpg"), film);
        const std::string film_before = read_file(film);
        touch(folder / "keep.txt", kKept);
        const fs::path out = folder / "out";
        fs::create_directory(out);
        const fs::path log = out / "ffmpeg2pass-0.log";
        switch (row.at_log) {
        case AtLog::LinkToSource: fs::create_symlink(film, log); break;
        case AtLog::LinkToUsersFile: fs::create_symlink(folder / "keep.txt", log); break;
        case AtLog::HardLinkToSource: fs::create_hard_link(film, log); break;
        case AtLog::Folder: fs::create_directory(log); break;
        case AtLog::EarlierLog: touch(log, "an earlier log\n"); break;
        }
        ConversionSource source;
        dvd_set_decode_mode(kDecodeAudioVideo);
        source.open.audio_format = -1;
        ASSERT_TRUE(source.open_file(film.string())) << LastErrorText;
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", (out / "film-out.mpg").string());
        job.pass = 1;
        job.source_path = film.string();
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(source.input(&job), reporter);
        source.close();
        EXPECT_TRUE(read_file(film) == film_before) << "the source was written";
        EXPECT_EQ(read_file(folder / "keep.txt"), kKept);
        if (row.message.empty()) {
            EXPECT_EQ(result.end, ConversionEnd::Complete);
            EXPECT_TRUE(result.messages.empty());
            // One statistics line per coded picture, the earlier log gone.
            const std::string statistics = read_file(log);
            EXPECT_EQ(std::count(statistics.begin(), statistics.end(), '\n'), 50);
            EXPECT_EQ(names_in(out), (std::vector<std::string>{"ffmpeg2pass-0.log", "film-out.mpg"}));
            continue;
        }
        std::string message = row.message;
        message.replace(message.find("%L"), 2, log.string());
        EXPECT_EQ(result.end, ConversionEnd::Failed);
        EXPECT_EQ(job.status, 14);
        EXPECT_EQ(result.messages, std::vector<std::string>{message});
        EXPECT_EQ(result.output_path, "");
        EXPECT_EQ(names_in(out), std::vector<std::string>{"ffmpeg2pass-0.log"});
        EXPECT_EQ(fs::symlink_status(log).type(), row.at_log == AtLog::Folder ? fs::file_type::directory
                                                  : row.at_log == AtLog::HardLinkToSource
                                                      ? fs::file_type::regular
                                                      : fs::file_type::symlink);
    }
}

// The process's file mask is left alone while conversions write: a file
// another thread makes at the same time, and the output, get the usual
// mode, and the mask is as it was. (A mask changed and put back at once
// is caught by the writer's own test, which makes thousands of files; a
// few conversions seldom meet that instant.)
TEST(TranscoderWrite, AConversionLeavesTheMaskAlone)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder scratch("mask-during-run");
    const mode_t mask = ::umask(022);
    ::umask(022);
    std::atomic<bool> running{true};
    std::vector<mode_t> modes;
    std::thread other([&] {
        for (int i = 0; running || i < 2; ++i) {
            const fs::path made = scratch / ("other-" + std::to_string(i));
            const int descriptor = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            struct stat s {};
            if (descriptor >= 0 && ::fstat(descriptor, &s) == 0)
                modes.push_back(s.st_mode & 0777);
            if (descriptor >= 0)
                ::close(descriptor);
            ::unlink(made.c_str());
        }
    });
    ConversionResult result;
    for (int run = 0; run < 3; ++run) {
        _JOB_OPTIONS job = profile_job("PSP Video Format", (scratch / ("film-" + std::to_string(run) + ".mp4")).string());
        RecordingReporter reporter;
        result = RunConversion(source.input(&job), reporter);
        EXPECT_EQ(result.end, ConversionEnd::Complete);
    }
    running = false;
    other.join();
    source.close();
    EXPECT_EQ(::umask(mask), mode_t(022));
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(std::count(modes.begin(), modes.end(), mode_t(0644)), std::ptrdiff_t(modes.size()));
    struct stat output {};
    ASSERT_EQ(::stat(result.output_path.c_str(), &output), 0);
    EXPECT_EQ(output.st_mode & 0777, mode_t(0644));
}

}  // namespace
