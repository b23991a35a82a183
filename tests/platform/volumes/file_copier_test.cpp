// Copying with progress: exact bytes and progress calls, and every way a
// copy can end short leaves no partial file and the old target as it was.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_copier.h"
#include "tests/support/file_permissions.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1 << 20;

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string random_bytes(size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

class FileCopierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = test_temp_path("copier");
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/to");
        source_ = dir_ + "/source.mp4";
        target_ = dir_ + "/to/target.mp4";
        bytes_ = random_bytes(3 * kMiB + 5);
        write_all(source_, bytes_);
    }
    void TearDown() override
    {
        fs::permissions(dir_ + "/to", fs::perms::owner_all);
        fs::remove_all(dir_);
    }
    std::vector<std::string> target_folder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ + "/to"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    PosixFileCopier copier_;
    std::string dir_, source_, target_, bytes_;
};

TEST_F(FileCopierTest, CopiesEveryByteAndReportsProgressPerMebibyte)
{
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    const CopyOutcome outcome = copier_.copy(source_, target_, [&](uint64_t done, uint64_t total) {
        calls.emplace_back(done, total);
        return true;
    });
    EXPECT_EQ(outcome.status, CopyStatus::Copied);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(read_all(target_), bytes_);
    const uint64_t total = 3 * kMiB + 5;
    EXPECT_EQ(calls, (std::vector<std::pair<uint64_t, uint64_t>>{
                         {0, total}, {kMiB, total}, {2 * kMiB, total}, {3 * kMiB, total}, {total, total}}));
    EXPECT_EQ(target_folder(), (std::vector<std::string>{"target.mp4"}));
}

TEST_F(FileCopierTest, AnEmptyFileIsCopied)
{
    write_all(source_, "");
    EXPECT_EQ(copier_.copy(source_, target_, {}).status, CopyStatus::Copied);
    EXPECT_TRUE(fs::exists(target_));
    EXPECT_EQ(fs::file_size(target_), 0u);
}

TEST_F(FileCopierTest, CancelLeavesNoFileAndTheOldTargetAsItWas)
{
    for (int cancel_at : {0, 1, 3}) {
        write_all(target_, "old video");
        int calls = 0;
        const CopyOutcome outcome =
            copier_.copy(source_, target_, [&](uint64_t, uint64_t) { return calls++ < cancel_at; });
        EXPECT_EQ(outcome.status, CopyStatus::Cancelled) << cancel_at;
        EXPECT_EQ(calls, cancel_at + 1);
        EXPECT_EQ(read_all(target_), "old video") << cancel_at;
        EXPECT_EQ(target_folder(), (std::vector<std::string>{"target.mp4"})) << cancel_at;
        fs::remove(target_);
        EXPECT_EQ(copier_.copy(source_, target_, [&](uint64_t, uint64_t) { return false; }).status,
                  CopyStatus::Cancelled);
        EXPECT_EQ(target_folder(), std::vector<std::string>{}) << cancel_at;
    }
}

// A target that fills up half-way: the process may write no file longer
// than 1.5 MiB, so the write after the first chunk fails as on a full disk.
TEST_F(FileCopierTest, AFullTargetFailsWithTheReasonAndLeavesNoPartialFile)
{
    write_all(target_, "old video");
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 3 * kMiB / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<uint64_t> done_seen;
    const CopyOutcome outcome = copier_.copy(source_, target_, [&](uint64_t done, uint64_t) {
        done_seen.push_back(done);
        return true;
    });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(outcome.status, CopyStatus::Failed);
    EXPECT_EQ(outcome.error, "File too large");
    EXPECT_EQ(done_seen, (std::vector<uint64_t>{0, kMiB}));
    EXPECT_EQ(read_all(target_), "old video");
    EXPECT_EQ(target_folder(), (std::vector<std::string>{"target.mp4"}));
    EXPECT_EQ(read_all(source_), bytes_);
}

TEST_F(FileCopierTest, AReadOnlyFolderFailsWithTheReason)
{
    fs::permissions(dir_ + "/to", fs::perms::owner_read | fs::perms::owner_exec);
    CopyOutcome outcome;
    {
        PermissionsEnforced enforced;
        outcome = copier_.copy(source_, target_, {});
    }
    EXPECT_EQ(outcome.status, CopyStatus::Failed);
    EXPECT_EQ(outcome.error, "Permission denied");
    EXPECT_EQ(target_folder(), std::vector<std::string>{});
}

TEST_F(FileCopierTest, AMissingOrFolderSourceFailsWithTheReason)
{
    const std::pair<std::string, const char*> cases[] = {
        {dir_ + "/missing.mp4", "No such file or directory"},
        {dir_ + "/to", "Is a directory"},
    };
    for (const auto& [source, reason] : cases) {
        const CopyOutcome outcome = copier_.copy(source, target_, {});
        EXPECT_EQ(outcome.status, CopyStatus::Failed) << source;
        EXPECT_EQ(outcome.error, reason) << source;
    }
    EXPECT_EQ(target_folder(), std::vector<std::string>{});
}

}  // namespace
