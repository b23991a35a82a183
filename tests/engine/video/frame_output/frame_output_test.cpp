/*
 * Exercises the frame output helpers one by one: a luma gain and offset filter, odd-line
 * interpolation, horizontal chroma upsampling, and YUV to bottom-up BGR conversion at 24 and 32
 * bits. Each conversion allocates the image itself and returns it through the pointer argument,
 * and every test releases it with frame_image_free. The 24-bit path is also compared with
 * libswscale on full-resolution chroma, so that upsampling cannot hide a difference in the colour
 * formula.
 */
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

#include "engine/video/frame_output.h"

namespace {

// A fixed seed makes the planes identical on every run; each byte keeps only the low eight bits of
// one generator output.
std::vector<uint8_t> random_bytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(generator());
    return bytes;
}

}  // namespace

TEST(FrameLumaFilter, GainAndOffsetExamples)
{
    struct Case {
        int gain, offset;
        uint8_t in, out;
    };
    // The cases imply that gain 128 passes pixels through unchanged and 256 doubles them: 100
    // gives 200, and 200 saturates at 255. The offset is added afterwards and clamped at both
    // ends, so 245+16 gives 255 and 10-20 gives 0.
    const Case cases[] = {
        {128, 0, 0, 0},     {128, 0, 77, 77},   {128, 0, 255, 255}, {256, 0, 200, 255},
        {256, 0, 100, 200}, {128, 16, 245, 255}, {128, 16, 10, 26},  {128, -20, 10, 0},
        // A gain above 256 would wrap the 16-bit product and darken bright
        // pixels; it is held at 256.
        {300, 0, 255, 255},
    };
    for (const Case& c : cases) {
        uint8_t out = 0;
        // Each case filters a single pixel, so the count argument is 1.
        frame_luma_filter(&c.in, &out, 1, c.gain, c.offset);
        EXPECT_EQ(out, c.out) << "gain " << c.gain << " offset " << c.offset << " in " << int(c.in);
    }
}

TEST(FrameInterpolateLines, OddLinesAverageTheirNeighboursAndTheLastCopies)
{
    const int width = 5, pairs = 4;
    std::vector<uint8_t> plane(width * pairs * 2, 0);
    for (int line = 0; line < pairs * 2; line += 2)
        for (int x = 0; x < width; ++x)
            plane[line * width + x] = static_cast<uint8_t>(line * 30 + x + 1);
    auto original = plane;
    frame_interpolate_lines(plane.data(), width, pairs);
    for (int x = 0; x < width; ++x) {
        for (int line = 0; line < 8; line += 2)
            EXPECT_EQ(plane[line * width + x], original[line * width + x]);
        for (int line = 1; line < 7; line += 2)
            EXPECT_EQ(plane[line * width + x],
                      (original[(line - 1) * width + x] + original[(line + 1) * width + x]) >> 1);
        EXPECT_EQ(plane[7 * width + x], original[6 * width + x]);
    }
}

TEST(FrameChromaUpsample, AverageBeforeTheSampleAndTheLastFourFromTheLeft)
{
    const uint8_t line[8] = {0, 10, 20, 30, 40, 50, 60, 70};
    // The first eight outputs put the average of a sample and its right neighbour before the
    // sample itself (5 then 0). The last eight begin with sample 4 twice (40, 40), then give the
    // average with the left neighbour followed by the sample (45, 50).
    const uint8_t expected[16] = {5, 0, 15, 10, 25, 20, 35, 30, 40, 40, 45, 50, 55, 60, 65, 70};
    // Filling with 0xEE makes any byte the call did not write detectable.
    std::vector<uint8_t> u(32, 0xEE), v(32, 0xEE);
    frame_chroma_upsample_h(line, line, u.data(), v.data(), 16, 1, 2);
    EXPECT_EQ(0, std::memcmp(u.data(), expected, 16));
    EXPECT_EQ(0, std::memcmp(v.data(), expected, 16));
    EXPECT_EQ(u[16], 0xEE);  // the next line is left for the interpolation
}

TEST(FrameToRgb, WorkedColoursAndBlockSizes)
{
    struct Case {
        uint8_t y, u, v;
        uint8_t bgr24[3], bgr32[3];
    };
    // Bytes are in BGR order. Every 32-bit value is the 24-bit value less 16, floored at 0 (33
    // gives 17, 16 gives 0).
    const Case cases[] = {
        {100, 90, 240, {33, 33, 255}, {17, 17, 241}},
        {255, 128, 128, {255, 255, 255}, {239, 239, 239}},
        {128, 128, 128, {128, 128, 128}, {112, 112, 112}},
        {16, 128, 240, {16, 0, 173}, {0, 0, 157}},
    };
    const int w = 8, h = 4;
    for (const Case& c : cases) {
        // Uniform planes make every output pixel equal to the case's colour; for 4:2:0 each chroma
        // plane holds a quarter of the luma samples.
        std::vector<uint8_t> y(w * h, c.y), u(w * h / 4, c.u), v(w * h / 4, c.v);
        _FRAME_INFO frame;
        frame.y = y.data();
        frame.u = u.data();
        frame.v = v.data();
        uint8_t* image = nullptr;
        ASSERT_EQ(frame_to_rgb24(frame, &image, w, h, kChroma420), 1);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(0, std::memcmp(image + 3 * i, c.bgr24, 3)) << int(c.y) << " pixel " << i;
        frame_image_free(image);
        ASSERT_EQ(frame_to_rgb32(frame, &image, w, h, kChroma420), 1);
        for (int i = 0; i < w * h; ++i) {
            ASSERT_EQ(0, std::memcmp(image + 4 * i, c.bgr32, 3)) << int(c.y) << " pixel " << i;
            // The fourth byte of each 32-bit pixel is written as zero.
            ASSERT_EQ(image[4 * i + 3], 0);
        }
        frame_image_free(image);
    }
    _FRAME_INFO empty;
    // The pointer starts as a non-null dummy, so the test shows that a refused conversion both
    // returns 0 and writes nullptr.
    uint8_t* image = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(frame_to_rgb24(empty, &image, 720, 480, kChroma420), 0);
    EXPECT_EQ(image, nullptr);
}

TEST(FrameToRgb, ImageIsBottomUpAndAnyWidthWorks)
{
    for (int w : {6, 7, 13, 720}) {
        const int h = 5;
        // Neutral chroma of 128 lets each luma line come through as grey, and the odd widths and
        // odd height exercise rounding of the chroma size.
        std::vector<uint8_t> y(w * h), u((w / 2) * (h / 2), 128), v((w / 2) * (h / 2), 128);
        for (int line = 0; line < h; ++line)
            std::memset(&y[line * w], 20 * (line + 1), w);
        _FRAME_INFO frame{y.data(), u.data(), v.data(), 0, 0};
        uint8_t* image = nullptr;
        ASSERT_EQ(frame_to_rgb24(frame, &image, w, h, kChroma420), 1);
        for (int line = 0; line < h; ++line)
            EXPECT_EQ(image[(h - 1 - line) * w * 3], 20 * (line + 1)) << w;
        frame_image_free(image);
    }
}

// The 24-bit formula is full-range BT.601: libswscale's conversion of the
// same 4:4:4 planes agrees within one step per channel.
TEST(FrameToRgb, Rgb24AgreesWithLibswscaleOnFullResolutionChroma)
{
    const int w = 64, h = 32;
    auto y = random_bytes(w * h, 7), u = random_bytes(w * h, 8), v = random_bytes(w * h, 9);
    _FRAME_INFO frame{y.data(), u.data(), v.data(), 0, 0};
    uint8_t* image = nullptr;
    // 4:4:4 input leaves no chroma interpolation that could differ between the two converters.
    ASSERT_EQ(frame_to_rgb24(frame, &image, w, h, kChroma444), 1);

    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUVJ444P, w, h, AV_PIX_FMT_BGR24,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    // Both ranges are set to full, brightness to 0, and contrast and saturation to 1<<16, which is
    // unity in 16.16 fixed point.
    sws_setColorspaceDetails(sws, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    std::vector<uint8_t> expected(w * h * 3);
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {w, w, w};
    uint8_t* out[1] = {expected.data()};
    const int out_stride[1] = {w * 3};
    sws_scale(sws, planes, strides, 0, h, out, out_stride);
    sws_freeContext(sws);
    int worst = 0;
    for (int line = 0; line < h; ++line)
        for (int i = 0; i < w * 3; ++i)
            worst = std::max(worst, std::abs(int(image[(h - 1 - line) * w * 3 + i]) - int(expected[line * w * 3 + i])));
    EXPECT_LE(worst, 1);
    frame_image_free(image);
}
