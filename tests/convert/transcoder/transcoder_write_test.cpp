// Writing the output: a write the system refuses fails the run with its
// reason and leaves nothing behind; a replacing rename the system refuses
// keeps the output beside the name asked instead of losing it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/file_permissions.h"

namespace fs = std::filesystem;

namespace {

// A file-size limit for this process with SIGXFSZ ignored, as a shell's
// `ulimit -f` under a program that ignores the signal: a write past the
// limit fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &saved_action_);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, &saved_action_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    struct sigaction saved_action_ {};
};

TEST(TranscoderWrite, AWriteFailureFailsTheRunWithItsReason)
{
    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const ScratchFolder scratch("file-size-limit");
    const fs::path& folder = scratch.path;
    const fs::path output = folder / "film.mpg";
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output.string());
    RecordingReporter reporter;
    ConversionResult result;
    {
        const FileSizeLimit limit(40000);  // the 2 s output is 92160 bytes
        result = RunConversion(source.input(&job), reporter);
    }
    source.close();
    EXPECT_EQ(result.end, ConversionEnd::Failed);
    EXPECT_EQ(result.messages, std::vector<std::string>{"Ocurred error while writing file: File too large"});
    ASSERT_EQ(reporter.boxes.size(), 1u);
    EXPECT_EQ(reporter.boxes[0].caption, "ERROR");
    EXPECT_TRUE(reporter.states.empty());
    EXPECT_EQ(result.output_path, "");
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
    std::ofstream(output, std::ios::binary) << "another user's output";
    ASSERT_EQ(::chmod(output.c_str(), 0666), 0);
    ASSERT_EQ(::chown(output.c_str(), 4321, 4321), 0);
    ASSERT_EQ(::chown(folder.c_str(), 4321, 4321), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", output.string());
    ConversionInput input = source.input(&job);
    input.replace_existing = true;
    RecordingReporter reporter;
    ConversionResult result;
    {
        PermissionsEnforced enforced;
        result = RunConversion(input, reporter);
    }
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

}  // namespace
