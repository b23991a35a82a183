// The matrixing's 32-point DCT: the plain model against the transform's
// definition (the SSE2 version is checked against the model with the other
// SIMD tables).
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

