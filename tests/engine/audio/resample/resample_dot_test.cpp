// The plain dot products against a double-precision sum (the SIMD versions
// are checked against this model with the other SIMD tables).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/audio/resample_dot.h"

namespace {

TEST(ResampleDot, ModelIsTheDotProduct)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_real_distribution<float> tap(-0.05f, 0.2f);
    for (int round = 0; round < 300; ++round) {
        const int blocks = round < 30 ? round : std::uniform_int_distribution<int>(0, 30)(random);
        const int count = blocks * kResampleDotBlock;
        // One extra value past each run: it must not be read into the sums.
        std::vector<float> left(static_cast<size_t>(count) + 1), right(left.size());
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = static_cast<float>(sample(random));
            right[i] = static_cast<float>(sample(random));
        }
        std::vector<float> taps_a(static_cast<size_t>(count) + 1), taps_b(taps_a.size());
        for (size_t i = 0; i < taps_a.size(); ++i) {
            taps_a[i] = tap(random);
            taps_b[i] = tap(random);
        }
        float plain[6] = {-7.5f, 1.0f, 2.0f, 3.0f, 4.0f, 9.25f};
        resample_dot2_plain(left.data(), right.data(), taps_a.data(), taps_b.data(), count, plain + 1);
        // Within float rounding of a double sum.
        double exact[4] = {0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            exact[0] += static_cast<double>(left[i]) * taps_a[i];
            exact[1] += static_cast<double>(right[i]) * taps_a[i];
            exact[2] += static_cast<double>(left[i]) * taps_b[i];
            exact[3] += static_cast<double>(right[i]) * taps_b[i];
        }
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(plain[1 + j], exact[j], 1e-5 * (1 + count) * 32768) << count << " " << j;
    }
}

}  // namespace
