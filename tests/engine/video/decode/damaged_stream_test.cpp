// Truncated and damaged streams: every picture decoder path ends, without a
// crash or a sanitizer report, and hands over only whole-size pictures.
#include <random>

#include <gtest/gtest.h>

#include "engine/video/idct.h"
#include "tests/engine/video/decode/decode_support.h"
#include "tests/support/fixtures.h"

namespace {

// Each fixture is cut at seven growing lengths, from 3 bytes to one byte short of the whole, and
// decoded with IDCT_MMX; the picture count must never drop as the cut grows.
TEST(DamagedStream, TruncatedStreamsEndCleanly)
{
    for (const char* file : {"video-es/interlaced.m2v", "video-es/progressive.m2v", "video-es/mpeg1.m1v"}) {
        const auto stream = read_file(fixture_path(file));
        ASSERT_FALSE(stream.empty());
        size_t previous_frames = 0;
        // Cuts at growing lengths: never more pictures from less data.
        for (size_t cut : {size_t(3), size_t(11), size_t(200), stream.size() / 7, stream.size() / 3,
                           stream.size() / 2 + 5, stream.size() - 1}) {
            const std::vector<uint8_t> part(stream.begin(), stream.begin() + ptrdiff_t(cut));
            const OurDecode d = our_decode(part, IDCT_MMX);
            EXPECT_GE(d.frames.size(), previous_frames) << file << " cut " << cut;
            previous_frames = d.frames.size();
            // Once the decoder was set up, the run must end with fault 101; for a cut too short to
            // set it up, the value is compared with itself and nothing is checked.
            EXPECT_EQ(d.fault, d.set_up ? 101 : d.fault) << file << " cut " << cut;
        }
    }
}

TEST(DamagedStream, FlippedBytesDecodeWithoutHarm)
{
    const auto stream = read_file(fixture_path("video-es/interlaced.m2v"));
    ASSERT_FALSE(stream.empty());
    // A fixed seed gives the same damage on every run.
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 4; ++trial) {
        std::vector<uint8_t> damaged = stream;
        // Forty XORs per trial with a value from 1 to 255, so every byte that is hit changes; the
        // first 200 bytes are never touched, and set_up is still expected to be 1.
        for (int flip = 0; flip < 40; ++flip)
            damaged[200 + rng() % (damaged.size() - 200)] ^= uint8_t(1 + rng() % 255);
        for (int32_t choice : {IDCT_SSE, IDCT_FLOAT}) {
            const OurDecode d = our_decode(damaged, choice);
            EXPECT_EQ(d.set_up, 1);
            // Every picture handed over must have the full 720 by 576 luma plane.
            for (const YuvFrame& f : d.frames)
                EXPECT_EQ(f.y.size(), size_t(720 * 576));
        }
    }
}

}  // namespace
