// The plain synthesis windowing (the SSE2 version is checked against it
// with the other SIMD tables).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/audio/mpa_synth_window.h"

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
        if (j != 3) {
            EXPECT_EQ(out[2 * j] | out[2 * j + 1], 0) << j;
        }
}
