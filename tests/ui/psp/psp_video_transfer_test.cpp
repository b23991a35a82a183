// One video and its thumbnail copied or deleted: which thumbnail the target
// ends with, and the failure lines, for every way a copy can end.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include "tests/support/fixtures.h"
#include "ui/psp_video_transfer.h"

namespace fs = std::filesystem;

namespace {

// What folder_files gives for a folder.
constexpr const char* kFolder = "<folder>";

std::map<std::string, std::string> folder_files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory()) {
            files[entry.path().filename().string()] = kFolder;
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

class Transfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = test_temp_path("psp-transfer");
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/from");
        fs::create_directories(dir_ + "/to");
        av_log_set_level(AV_LOG_QUIET);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void put(const std::string& path, const std::string& bytes) { std::ofstream(dir_ + "/" + path) << bytes; }

    std::string dir_;
    PosixFileCopier copier_;
    std::vector<std::string> failures_;
};

struct TransferCase {
    const char* name;
    std::map<std::string, std::string> from;  // source folder before
    std::map<std::string, std::string> to;    // target folder before
    const char* source;
    bool make_thumbnail;
    bool cancel;
    CopyStatus status;
    std::map<std::string, std::string> to_after;
    std::vector<std::string> failures;
};

TEST_F(Transfer, TheTargetEndsWithTheSourcesThumbnailOrNone)
{
    const TransferCase cases[] = {
        {"thumbnail copied", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {}, "a.mp4", false, false,
         CopyStatus::Copied, {{"v.MP4", "video"}, {"v.thm", "picture"}}, {}},
        {"old thumbnail replaced", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {{"v.MP4", "old"}, {"v.thm", "old"}},
         "a.mp4", false, false, CopyStatus::Copied, {{"v.MP4", "video"}, {"v.thm", "picture"}}, {}},
        {"old thumbnail dropped", {{"a.mp4", "video"}}, {{"v.MP4", "old"}, {"v.thm", "old"}}, "a.mp4", false, false,
         CopyStatus::Copied, {{"v.MP4", "video"}}, {}},
        {"undecodable video: no thumbnail made, no failure", {{"a.mp4", "video"}}, {}, "a.mp4", true, false,
         CopyStatus::Copied, {{"v.MP4", "video"}}, {}},
        {"missing source", {}, {{"v.MP4", "old"}, {"v.thm", "old"}}, "a.mp4", true, false, CopyStatus::Failed,
         {{"v.MP4", "old"}, {"v.thm", "old"}}, {"a.mp4: No such file or directory"}},
        {"cancelled", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {{"v.MP4", "old"}, {"v.thm", "old"}}, "a.mp4", true,
         true, CopyStatus::Cancelled, {{"v.MP4", "old"}, {"v.thm", "old"}}, {}},
    };
    for (const TransferCase& c : cases) {
        TearDown();
        SetUp();
        failures_.clear();
        for (const auto& [name, bytes] : c.from)
            put("from/" + name, bytes);
        for (const auto& [name, bytes] : c.to)
            put("to/" + name, bytes);
        const CopyStatus status =
            CopyVideoWithThumbnail(copier_, dir_ + "/from/" + c.source, dir_ + "/to/v.MP4", c.make_thumbnail,
                                   [&](uint64_t, uint64_t) { return !c.cancel; }, &failures_);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(folder_files(dir_ + "/to"), c.to_after) << c.name;
        EXPECT_EQ(failures_, c.failures) << c.name;
        EXPECT_EQ(folder_files(dir_ + "/from"), c.from) << c.name;
    }
}

TEST_F(Transfer, AMadeThumbnailIsA160By120PictureOfTheVideo)
{
    const std::string video = fixture_path("psp/plain.mp4").string();
    fs::copy_file(video, dir_ + "/from/plain.mp4");
    EXPECT_EQ(CopyVideoWithThumbnail(copier_, dir_ + "/from/plain.mp4", dir_ + "/to/v.MP4", true, {}, &failures_),
              CopyStatus::Copied);
    EXPECT_EQ(failures_, std::vector<std::string>{});
    const auto files = folder_files(dir_ + "/to");
    ASSERT_EQ(files.size(), 2u);
    // JPEG start of image, then a baseline frame of 120 rows of 160.
    const std::string& jpeg = files.at("v.thm");
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(uint8_t(jpeg[0]), 0xFF);
    EXPECT_EQ(uint8_t(jpeg[1]), 0xD8);
    const size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    ASSERT_GE(jpeg.size(), frame + 9);
    EXPECT_EQ((uint8_t(jpeg[frame + 5]) << 8) | uint8_t(jpeg[frame + 6]), 120);
    EXPECT_EQ((uint8_t(jpeg[frame + 7]) << 8) | uint8_t(jpeg[frame + 8]), 160);
}

TEST_F(Transfer, DeleteTakesTheThumbnailOnlyWithTheVideo)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;  // "to" before; kFolder marks a folder
        const char* video;
        std::map<std::string, std::string> after;
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {"video and thumbnail", {{"v.MP4", "video"}, {"v.thm", "picture"}, {"w.MP4", "other"}}, "v.MP4",
         {{"w.MP4", "other"}}, {}},
        {"video without thumbnail", {{"v.MP4", "video"}, {"w.thm", "other"}}, "v.MP4", {{"w.thm", "other"}}, {}},
        {"missing video", {{"w.MP4", "other"}}, "gone.mp4", {{"w.MP4", "other"}},
         {"gone.mp4: No such file or directory"}},
        // A folder that is not empty under the video's name cannot be
        // removed, whoever runs the test: the thumbnail stays with it.
        {"video that cannot be deleted", {{"v.MP4", kFolder}, {"v.thm", "picture"}}, "v.MP4",
         {{"v.MP4", kFolder}, {"v.thm", "picture"}}, {"v.MP4: Directory not empty"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        failures_.clear();
        for (const auto& [name, bytes] : c.before) {
            if (bytes == kFolder) {
                fs::create_directories(dir_ + "/to/" + name);
                put("to/" + name + "/inside", "x");
            } else {
                put("to/" + name, bytes);
            }
        }
        DeleteVideoWithThumbnail(dir_ + "/to/" + c.video, &failures_);
        EXPECT_EQ(folder_files(dir_ + "/to"), c.after) << c.name;
        EXPECT_EQ(failures_, c.failures) << c.name;
    }
}

TEST(FailureReport, HeadingAndOneLinePerFailure)
{
    EXPECT_EQ(FailureReport("These files could not be copied:", {}), "");
    EXPECT_EQ(FailureReport("These files could not be copied:", {"a.mp4: Permission denied", "b.thm: File too large"}),
              "These files could not be copied:\na.mp4: Permission denied\nb.thm: File too large");
}

}  // namespace
