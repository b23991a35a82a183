// Copying with progress: exact bytes and progress calls into a private file
// beside the target, the target itself never written, and every way a
// copy can end short leaves nothing behind.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/resource.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_copier.h"
#include "tests/support/file_permissions.h"
#include "tests/support/hang_guard.h"
#include "tests/support/refused_renames.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1 << 20;

std::string random_bytes(size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// The temporary's name without its six random letters.
std::string temporary_prefix(const std::string& temporary)
{
    const std::string name = fs::path(temporary).filename().string();
    return name.size() < 6 ? name : name.substr(0, name.size() - 6);
}

class FileCopierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(to_);
        touch(source_, bytes_);
    }
    void TearDown() override { fs::permissions(to_, fs::perms::owner_all); }

    const ScratchFolder scratch_{"copier"};
    const fs::path to_ = scratch_ / "to";
    const std::string source_ = (scratch_ / "source.mp4").string();
    const std::string target_ = (to_ / "target.mp4").string();
    const std::string bytes_ = random_bytes(3 * kMiB + 5);
    PosixFileCopier copier_;
};

// The bytes of a copy, read through the descriptor that holds it.
std::string bytes_of(const CopyOutcome& outcome)
{
    if (!outcome.file)
        return "<no file>";
    std::string bytes;
    char block[65536];
    off_t at = 0;
    for (ssize_t got; (got = ::pread(outcome.file->descriptor(), block, sizeof block, at)) > 0; at += got)
        bytes.append(block, size_t(got));
    return bytes;
}

TEST_F(FileCopierTest, CopiesEveryByteBesideTheTargetAndReportsProgressPerMebibyte)
{
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    const CopyOutcome outcome = copier_.copy_beside(source_, target_, [&](uint64_t done, uint64_t total) {
        calls.emplace_back(done, total);
        return true;
    });
    EXPECT_EQ(outcome.status, CopyStatus::Copied);
    EXPECT_EQ(outcome.error, "");
    ASSERT_NE(outcome.file, nullptr);
    EXPECT_EQ(bytes_of(outcome), bytes_);
    const uint64_t total = 3 * kMiB + 5;
    EXPECT_EQ(calls, (std::vector<std::pair<uint64_t, uint64_t>>{
                         {0, total}, {kMiB, total}, {2 * kMiB, total}, {3 * kMiB, total}, {total, total}}));
    // The target is the caller's to place; the copy has no name until then.
    EXPECT_EQ(outcome.file->name(), "");
    EXPECT_EQ(names_in(to_), std::vector<std::string>{});
    // Where the file system makes no unnamed file, a private name beside.
    const RefusedRenames named(kRefuseUnnamedFile);
    const CopyOutcome beside = copier_.copy_beside(source_, target_, {});
    ASSERT_NE(beside.file, nullptr);
    EXPECT_EQ(fs::path(beside.file->name()).parent_path(), to_);
    EXPECT_EQ(temporary_prefix(beside.file->name()), ".target.mp4.part-");
    EXPECT_EQ(read_file(beside.file->name()), bytes_);
}

TEST_F(FileCopierTest, AnEmptyFileIsCopied)
{
    touch(source_, "");
    const CopyOutcome outcome = copier_.copy_beside(source_, target_, {});
    EXPECT_EQ(outcome.status, CopyStatus::Copied);
    EXPECT_EQ(bytes_of(outcome), "");
}

// Whatever is at the target's name, or at the name the copy once wrote
// ("TARGET.part"), stays as it was: a link there leads to a user's file.
TEST_F(FileCopierTest, NothingAtTheTargetOrItsOldScratchNameIsWritten)
{
    touch(scratch_ / "notes.txt", "my notes");
    touch(target_, "old video");
    fs::create_symlink(scratch_ / "notes.txt", target_ + ".part");
    const CopyOutcome first = copier_.copy_beside(source_, target_, {});
    const CopyOutcome second = copier_.copy_beside(source_, target_, {});
    ASSERT_EQ(first.status, CopyStatus::Copied);
    ASSERT_EQ(second.status, CopyStatus::Copied);
    // Two copies to one name never share a file.
    EXPECT_NE(first.file->descriptor(), second.file->descriptor());
    EXPECT_EQ(bytes_of(first), bytes_);
    EXPECT_EQ(bytes_of(second), bytes_);
    EXPECT_EQ(read_file(scratch_ / "notes.txt"), "my notes");
    EXPECT_EQ(read_file(target_), "old video");
    EXPECT_EQ(fs::read_symlink(target_ + ".part"), scratch_ / "notes.txt");
}

TEST_F(FileCopierTest, CancelLeavesNothingAndTheTargetAsItWas)
{
    for (int cancel_at : {0, 1, 3}) {
        touch(target_, "old video");
        int calls = 0;
        const CopyOutcome outcome =
            copier_.copy_beside(source_, target_, [&](uint64_t, uint64_t) { return calls++ < cancel_at; });
        EXPECT_EQ(outcome.status, CopyStatus::Cancelled) << cancel_at;
        EXPECT_EQ(outcome.file, nullptr) << cancel_at;
        EXPECT_EQ(calls, cancel_at + 1);
        EXPECT_EQ(read_file(target_), "old video") << cancel_at;
        EXPECT_EQ(names_in(to_), (std::vector<std::string>{"target.mp4"})) << cancel_at;
        fs::remove(target_);
        EXPECT_EQ(copier_.copy_beside(source_, target_, [&](uint64_t, uint64_t) { return false; }).status,
                  CopyStatus::Cancelled);
        EXPECT_EQ(names_in(to_), std::vector<std::string>{}) << cancel_at;
    }
}

// A target that fills up half-way: the process may write no file longer
// than 1.5 MiB, so the write after the first chunk fails as on a full disk.
TEST_F(FileCopierTest, AFullTargetFailsWithTheReasonAndLeavesNoPartialFile)
{
    touch(target_, "old video");
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 3 * kMiB / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<uint64_t> done_seen;
    const CopyOutcome outcome = copier_.copy_beside(source_, target_, [&](uint64_t done, uint64_t) {
        done_seen.push_back(done);
        return true;
    });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(outcome.status, CopyStatus::Failed);
    EXPECT_EQ(outcome.error, "File too large");
    EXPECT_EQ(outcome.file, nullptr);
    EXPECT_EQ(done_seen, (std::vector<uint64_t>{0, kMiB}));
    EXPECT_EQ(read_file(target_), "old video");
    EXPECT_EQ(names_in(to_), (std::vector<std::string>{"target.mp4"}));
    EXPECT_EQ(read_file(source_), bytes_);
}

// A target that is full: the file system takes the first mebibyte, then
// refuses the next chunk (ENOSPC), by the test's hook or -- where this
// process may mount one -- as a real 1.5 MiB tmpfs does, part of the chunk
// first. The copy fails with the reason and leaves no partial file.
TEST_F(FileCopierTest, AFullTargetFailsWithNoSpaceAndLeavesNoPartialFile)
{
    for (const bool real : {false, true}) {
        SCOPED_TRACE(real ? "tmpfs" : "hook");
        bool mounted = false;
        if (real) {
            mounted = ::mount("tmpfs", to_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1536k") == 0;
            if (!mounted) {
                std::printf("no tmpfs can be mounted here (%s): the hook's case stands alone\n",
                            std::strerror(errno));
                continue;
            }
        }
        int chunks = 0;
        if (!real)
            SetCopyWriteFaultHookForTesting([&](const std::string&) { return chunks++ >= 1 ? ENOSPC : 0; });
        std::vector<uint64_t> done_seen;
        const CopyOutcome outcome = copier_.copy_beside(source_, target_, [&](uint64_t done, uint64_t) {
            done_seen.push_back(done);
            return true;
        });
        SetCopyWriteFaultHookForTesting({});
        const std::vector<std::string> left = names_in(to_);
        if (mounted) {
            EXPECT_EQ(::umount2(to_.c_str(), MNT_DETACH), 0);
        }
        EXPECT_EQ(outcome.status, CopyStatus::Failed);
        EXPECT_EQ(outcome.error, "No space left on device");
        EXPECT_EQ(outcome.file, nullptr);
        EXPECT_EQ(done_seen, (std::vector<uint64_t>{0, kMiB}));
        EXPECT_EQ(left, std::vector<std::string>{});
        EXPECT_EQ(read_file(source_), bytes_);
    }
}

TEST_F(FileCopierTest, AReadOnlyFolderFailsWithTheReason)
{
    fs::permissions(to_, fs::perms::owner_read | fs::perms::owner_exec);
    CopyOutcome outcome;
    {
        PermissionsEnforced enforced;
        outcome = copier_.copy_beside(source_, target_, {});
    }
    EXPECT_EQ(outcome.status, CopyStatus::Failed);
    EXPECT_EQ(outcome.error, "Permission denied");
    EXPECT_EQ(names_in(to_), std::vector<std::string>{});
}

TEST_F(FileCopierTest, AMissingOrFolderSourceFailsWithTheReason)
{
    const std::pair<std::string, const char*> cases[] = {
        {(scratch_ / "missing.mp4").string(), "No such file or directory"},
        {to_.string(), "Is a directory"},
    };
    for (const auto& [source, reason] : cases) {
        const CopyOutcome outcome = copier_.copy_beside(source, target_, {});
        EXPECT_EQ(outcome.status, CopyStatus::Failed) << source;
        EXPECT_EQ(outcome.error, reason) << source;
    }
    EXPECT_EQ(names_in(to_), std::vector<std::string>{});
}

// A fifo nobody writes (a thumbnail's name in a shared folder, or a video's
// swapped after the list was read) is refused at once: opening it to read
// would wait for a writer, and the window that copies with it.
TEST_F(FileCopierTest, ASourceThatIsNoFileFailsAtOnceWithoutWaitingForAWriter)
{
    const std::string fifo = (scratch_ / "fifo.thm").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const std::string link = (scratch_ / "link.thm").string();
    fs::create_symlink(fifo, link);
    const std::pair<std::string, const char*> cases[] = {
        {fifo, "Not a regular file"},
        {link, "Not a regular file"},
        {"/dev/null", "Not a regular file"},
    };
    for (const auto& [source, reason] : cases) {
        const HangGuard guard(std::chrono::seconds(10));
        const CopyOutcome outcome = copier_.copy_beside(source, target_, {});
        EXPECT_EQ(outcome.status, CopyStatus::Failed) << source;
        EXPECT_EQ(outcome.error, reason) << source;
    }
    EXPECT_EQ(names_in(to_), std::vector<std::string>{});
}

}  // namespace
