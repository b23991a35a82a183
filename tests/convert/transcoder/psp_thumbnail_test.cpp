// The thumbnail maker on videos made by ffmpeg: which give a 160x120
// JPEG, which give none, which one the encoder refuses, the duration, and
// making one off the main thread.
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "convert/psp_thumbnail.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// A copy of the fixture in the test's own folder, without a thumbnail.
std::string scratch_copy(const ScratchFolder& folder, const std::string& fixture, const std::string& name)
{
    const fs::path copy = folder / name;
    fs::copy_file(fixture_path(fixture), copy);
    return copy.string();
}

// The thumbnail of `video` written where the callers write it, beside the
// video; "" when none was made.
std::string thumbnail_beside(const std::string& video)
{
    std::vector<uint8_t> jpeg;
    if (PspThumbnailJpeg(video, &jpeg) != ThumbnailResult::Written)
        return {};
    const std::string thumbnail = PspThumbnailPath(video);
    std::ofstream(thumbnail, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    return thumbnail;
}

// An area of the decoded thumbnail and the colour it must have.
struct ColourArea {
    int x, y, w, h;
    int rgb[3];
};

TEST(PspThumbnail, VideosGiveA160x120Jpeg)
{
    const ScratchFolder folder("thumbnails");
    struct Row {
        const char* fixture;
        std::vector<ColourArea> areas;
    };
    // B pictures (decoder delay), 4:2:2 MJPEG and MPEG-2 with B pictures.
    // The areas keep 16 pixels from the picture's edge and from the edge
    // between black and white, out of reach of the scaler's and the JPEG
    // blocks' ringing. Black and white reach 0 and 255: the JPEG holds full
    // range, as JFIF readers (and the PSP) expect, not video's 16-235.
    const Row rows[] = {
        {"transcoder/red-bframes.mp4", {{16, 16, 128, 88, {255, 0, 0}}}},
        {"transcoder/black-white.mp4", {{16, 16, 48, 88, {0, 0, 0}}, {96, 16, 48, 88, {255, 255, 255}}}},
        {"transcoder/mjpeg422.avi", {}},
        {"transcoder/mpeg2.mpg", {}},
    };
    // Units of 8-bit level a flat area may be off after the source's and
    // the thumbnail's YCbCr rounding, a saturated colour's clipped chroma
    // and JPEG quantising (the red comes back as 251); a thumbnail in video
    // range is off by 16 or more.
    constexpr double kLevelTolerance = 5.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const std::string video = scratch_copy(folder, row.fixture, fs::path(row.fixture).filename().string());
        const std::string thumbnail = thumbnail_beside(video);
        ASSERT_NE(thumbnail, "");
        std::ifstream in(thumbnail, std::ios::binary);
        unsigned char magic[3] = {};
        in.read(reinterpret_cast<char*>(magic), 3);
        EXPECT_EQ(magic[0], 0xFF);
        EXPECT_EQ(magic[1], 0xD8);
        EXPECT_EQ(magic[2], 0xFF);
        const DecodedPicture picture = decode_picture(thumbnail);
        ASSERT_FALSE(picture.rgb.empty());
        EXPECT_EQ(picture.width, 160);
        EXPECT_EQ(picture.height, 120);
        for (const ColourArea& area : row.areas) {
            for (int c = 0; c < 3; ++c) {
                const double level = picture.mean(c, area.x, area.y, area.w, area.h);
                EXPECT_NEAR(level, area.rgb[c], kLevelTolerance)
                    << "component " << c << " of the area at " << area.x << "," << area.y;
            }
        }
    }
}

TEST(PspThumbnail, StartsWithAJfifHeaderOfSquareSamples)
{
    const ScratchFolder folder("thumbnails");
    const std::string video = scratch_copy(folder, "transcoder/mpeg2.mpg", "jfif.mpg");
    const std::string thumbnail = thumbnail_beside(video);
    ASSERT_NE(thumbnail, "");
    std::ifstream in(thumbnail, std::ios::binary);
    std::vector<unsigned char> head(20);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    // SOI; APP0 of 16 bytes: "JFIF\0", version 1.02, no density unit,
    // density 1:1, no embedded thumbnail.
    const std::vector<unsigned char> expected = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F',
                                                 0x00, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(head, expected);
    const ProbedOutput probed = probe_output(thumbnail);
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].width, 160);
    EXPECT_EQ(probed.streams[0].height, 120);
    EXPECT_EQ(probed.streams[0].sar_num, 1);
    EXPECT_EQ(probed.streams[0].sar_den, 1);
}

TEST(PspThumbnail, NoPictureNoJpeg)
{
    const ScratchFolder folder("thumbnails");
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
        const std::string video = scratch_copy(folder, row.fixture, fs::path(row.fixture).filename().string());
        int64_t duration = -7;
        ThumbnailPicture picture;
        EXPECT_FALSE(DecodeFirstFrame(video, 160, 120, &picture, &duration));
        EXPECT_EQ(duration, row.duration);
        std::vector<uint8_t> jpeg;
        EXPECT_EQ(PspThumbnailJpeg(video, &jpeg), ThumbnailResult::NoPicture);
        EXPECT_TRUE(jpeg.empty());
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

// A picture the JPEG encoder refuses (JPEG's sizes end at 65500) is told
// apart from a video without one, and gives no bytes.
TEST(PspThumbnail, APictureTheEncoderRefusesIsNotAMissingPicture)
{
    const ScratchFolder folder("thumbnails");
    const std::string video = scratch_copy(folder, "transcoder/red-bframes.mp4", "film.mp4");
    struct Row {
        std::string video;
        int width, height;
        ThumbnailResult result;
    };
    const Row rows[] = {
        {video, 160, 120, ThumbnailResult::Written},
        {video, 65504, 2, ThumbnailResult::EncodeFailed},
        {video + "-no-such-file", 160, 120, ThumbnailResult::NoPicture},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.video + " at " + std::to_string(row.width) + "x" + std::to_string(row.height));
        std::vector<uint8_t> jpeg;
        EXPECT_EQ(PspThumbnailJpeg(row.video, &jpeg, row.width, row.height), row.result);
        EXPECT_EQ(jpeg.empty(), row.result != ThumbnailResult::Written);
    }
}

// The same bytes on a worker thread as on the main one.
TEST(PspThumbnail, MadeOnAnotherThread)
{
    const ScratchFolder folder("thumbnails");
    const std::string video = scratch_copy(folder, "transcoder/red-bframes.mp4", "threaded.mp4");
    std::vector<uint8_t> here;
    ASSERT_EQ(PspThumbnailJpeg(video, &here), ThumbnailResult::Written);
    std::vector<uint8_t> there;
    ThumbnailResult result = ThumbnailResult::NoPicture;
    std::thread worker([&] { result = PspThumbnailJpeg(video, &there); });
    worker.join();
    EXPECT_EQ(result, ThumbnailResult::Written);
    EXPECT_EQ(there, here);
}

}  // namespace
