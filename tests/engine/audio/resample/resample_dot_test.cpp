// The SSE2 dot product against its plain model: random samples and taps,
// guard values around the sums, bit-identical results.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/audio/resample_dot.h"

TEST(ResampleDot, Sse2MatchesThePlainModel)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_real_distribution<float> tap(-0.05f, 0.2f);
    for (int round = 0; round < 300; ++round) {
        const int blocks = round < 30 ? round : std::uniform_int_distribution<int>(0, 30)(random);
        const int count = blocks * kResampleDotBlock;
        // One extra value past the run: it must not be read into the sums.
        std::vector<float> left(static_cast<size_t>(count) + 1), right(left.size());
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = static_cast<float>(sample(random));
            right[i] = static_cast<float>(sample(random));
        }
        std::vector<float> taps(static_cast<size_t>(count) + 1);
        for (auto& t : taps)
            t = tap(random);
        // guard, left, right, guard
        float plain[4] = {-7.5f, 1.0f, 2.0f, 9.25f};
        float simd[4] = {-7.5f, 3.0f, 4.0f, 9.25f};
        resample_dot_plain(left.data(), right.data(), taps.data(), count, plain + 1);
        resample_dot_sse2(left.data(), right.data(), taps.data(), count, simd + 1);
        ASSERT_EQ(std::memcmp(plain, simd, sizeof plain), 0) << "count " << count;
        EXPECT_EQ(simd[0], -7.5f);
        EXPECT_EQ(simd[3], 9.25f);
        // The model is the dot product: within float rounding of a double sum.
        double exact[2] = {0, 0};
        for (int i = 0; i < count; ++i) {
            exact[0] += static_cast<double>(left[i]) * taps[i];
            exact[1] += static_cast<double>(right[i]) * taps[i];
        }
        EXPECT_NEAR(plain[1], exact[0], 1e-5 * (1 + count) * 32768) << count;
        EXPECT_NEAR(plain[2], exact[1], 1e-5 * (1 + count) * 32768) << count;
    }
}
