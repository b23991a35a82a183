// The SSE2 synthesis windowing against its plain model: random rings (with
// values large enough to clip), every offset, one and two channels, guard
// values around the output, bit-identical results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/audio/mpa_synth_window.h"

TEST(MpaSynthWindow, Sse2MatchesThePlainModel)
{
    std::mt19937 random(7);
    alignas(16) static float rings[2][16][64];
    for (int round = 0; round < 64; ++round) {
        // Quiet rounds land near half-integers, loud ones clip.
        const float scale = round % 4 == 0 ? 3.0f : round % 4 == 1 ? 20000.0f : 2e5f;
        std::uniform_real_distribution<float> value(-scale, scale);
        for (auto& ring : rings)
            for (auto& block : ring)
                for (float& v : block)
                    v = round % 8 == 3 ? std::round(value(random)) + 0.5f : value(random);
        const int offset = round & 15;
        for (int channels : {1, 2}) {
            // guard, 64 samples, guard
            int16_t plain[66], simd[66];
            std::fill(plain, plain + 66, int16_t{0x5A5A});
            std::fill(simd, simd + 66, int16_t{0x5A5A});
            mpa_synth_window_plain(rings, offset, channels, plain + 1);
            mpa_synth_window_sse2(rings, offset, channels, simd + 1);
            ASSERT_EQ(std::memcmp(plain, simd, sizeof plain), 0) << "round " << round << ", " << channels;
            EXPECT_EQ(simd[0], 0x5A5A);
            EXPECT_EQ(simd[65], 0x5A5A);
        }
    }
}

TEST(MpaSynthWindow, ModelSumsTheWindowedBlocks)
{
    // One non-zero value in the newest block's first half: output j is
    // D[j] times it, rounded; both channels distinct.
    alignas(16) static float rings[2][16][64];
    std::memset(rings, 0, sizeof rings);
    rings[0][5][3] = 1.0e6f;
    rings[1][6][32 + 3] = 1.0e6f;  // older block of pair 0, second half
    int16_t out[64];
    mpa_synth_window_plain(rings, 5, 2, out);
    EXPECT_EQ(out[2 * 3], std::lround(1.0e6 * kMpaWindowFloat[3]));
    EXPECT_EQ(out[2 * 3 + 1], std::lround(1.0e6 * kMpaWindowFloat[32 + 3]));
    for (int j = 0; j < 32; ++j)
        if (j != 3)
            EXPECT_EQ(out[2 * j] | out[2 * j + 1], 0) << j;
}
