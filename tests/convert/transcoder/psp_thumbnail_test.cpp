// The thumbnail writer on videos made by ffmpeg: which give a 160x120
// JPEG, which give none, the duration, and writing off the main thread.
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "convert/psp_thumbnail.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string scratch_copy(const std::string& fixture, const std::string& name)
{
    const fs::path folder = test_temp_path("thumbnails");
    fs::create_directories(folder);
    const fs::path copy = folder / name;
    fs::copy_file(fixture_path(fixture), copy, fs::copy_options::overwrite_existing);
    fs::remove(PspThumbnailPath(copy.string()));
    return copy.string();
}

TEST(PspThumbnail, VideosGiveA160x120Jpeg)
{
    struct Row {
        const char* fixture;
        bool red;  // the picture is all red
    };
    // B pictures (decoder delay), 4:2:2 MJPEG and MPEG-2 with B pictures.
    const Row rows[] = {
        {"transcoder/red-bframes.mp4", true},
        {"transcoder/mjpeg422.avi", false},
        {"transcoder/mpeg2.mpg", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const std::string video = scratch_copy(row.fixture, fs::path(row.fixture).filename().string());
        ASSERT_EQ(MakePspThumbnail(video), ThumbnailResult::Written);
        const std::string thumbnail = PspThumbnailPath(video);
        std::ifstream in(thumbnail, std::ios::binary);
        unsigned char magic[3] = {};
        in.read(reinterpret_cast<char*>(magic), 3);
        EXPECT_EQ(magic[0], 0xFF);
        EXPECT_EQ(magic[1], 0xD8);
        EXPECT_EQ(magic[2], 0xFF);
        int width = 0, height = 0;
        double rgb[3] = {};
        ASSERT_TRUE(decode_picture_means(thumbnail, &width, &height, rgb));
        EXPECT_EQ(width, 160);
        EXPECT_EQ(height, 120);
        if (row.red) {
            EXPECT_GT(rgb[0], 200);
            EXPECT_LT(rgb[1], 60);
            EXPECT_LT(rgb[2], 60);
        }
    }
}

TEST(PspThumbnail, NoPictureNoFile)
{
    struct Row {
        const char* fixture;
        int64_t duration;  // -7: left alone
    };
    const Row rows[] = {
        {"transcoder/audio-only.m4a", 1},
        {"transcoder/not-video.mp4", -7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const std::string video = scratch_copy(row.fixture, fs::path(row.fixture).filename().string());
        int64_t duration = -7;
        ThumbnailPicture picture;
        EXPECT_FALSE(DecodeFirstFrame(video, 160, 120, &picture, &duration));
        EXPECT_EQ(duration, row.duration);
        EXPECT_EQ(MakePspThumbnail(video), ThumbnailResult::NoPicture);
        EXPECT_FALSE(fs::exists(PspThumbnailPath(video)));
    }
}

TEST(PspThumbnail, DurationInWholeSeconds)
{
    int64_t duration = -7;
    ThumbnailPicture picture;
    EXPECT_TRUE(DecodeFirstFrame(fixture_path("transcoder/long.mp4").string(), 64, 36, &picture, &duration));
    EXPECT_EQ(duration, 59);  // 59.9 s
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 36);
    EXPECT_EQ(picture.rgb.size(), 64u * 36u * 3u);
}

TEST(PspThumbnail, UnwritablePathFailsWithoutThrowing)
{
    const std::string video = scratch_copy("transcoder/red-bframes.mp4", "film.mp4");
    EXPECT_EQ(MakePspThumbnail(video, video + ".missing/film.thm"), ThumbnailResult::WriteFailed);
    // No video: nothing to write, and nothing failed.
    EXPECT_TRUE(WritePspThumbnail(video + "-no-such-file"));
}

TEST(PspThumbnail, WrittenFromAnotherThread)
{
    const std::string video = scratch_copy("transcoder/red-bframes.mp4", "threaded.mp4");
    const std::string thumbnail = (fs::path(video).parent_path() / "chosen name.thm").string();
    fs::remove(thumbnail);
    ThumbnailResult result = ThumbnailResult::NoPicture;
    std::thread worker([&] { result = MakePspThumbnail(video, thumbnail); });
    worker.join();
    EXPECT_EQ(result, ThumbnailResult::Written);
    EXPECT_TRUE(fs::exists(thumbnail));
    EXPECT_FALSE(fs::exists(PspThumbnailPath(video)));
}

}  // namespace
