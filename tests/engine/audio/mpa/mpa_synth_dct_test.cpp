// The matrixing's 32-point DCT: the plain model against the transform's
// definition, and the SSE2 version against the model, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/audio/mpa_synth_dct.h"

TEST(MpaSynthDct, ModelIsTheDctII)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-40000.0f, 40000.0f);
    for (int round = 0; round < 20; ++round) {
        float in[32], out[32];
        for (float& v : in)
            v = value(random);
        mpa_dct32_plain(in, out);
        for (int m = 0; m < 32; ++m) {
            double expected = 0;
            for (int k = 0; k < 32; ++k)
                expected += in[k] * std::cos(M_PI * m * (2 * k + 1) / 64.0);
            ASSERT_NEAR(out[m], expected, 0.5) << "round " << round << ", Y[" << m << "]";
        }
    }
}

TEST(MpaSynthDct, Sse2MatchesThePlainModel)
{
    std::mt19937 random(12);
    for (int round = 0; round < 200; ++round) {
        const float scale = round % 3 == 0 ? 1.0f : round % 3 == 1 ? 300.0f : 65536.0f;
        std::uniform_real_distribution<float> value(-scale, scale);
        float in[32];
        for (float& v : in)
            v = round % 5 == 4 ? std::round(value(random)) : value(random);
        // guard, 32 outputs, guard
        float plain[34], simd[34];
        std::fill(plain, plain + 34, -3.25f);
        std::fill(simd, simd + 34, -3.25f);
        mpa_dct32_plain(in, plain + 1);
        mpa_dct32_sse2(in, simd + 1);
        ASSERT_EQ(std::memcmp(plain, simd, sizeof plain), 0) << "round " << round;
    }
}
