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
    std::uniform_real_distribution<double> tap(-0.05, 0.2);
    for (int round = 0; round < 300; ++round) {
        const int count = round < 20 ? round : std::uniform_int_distribution<int>(0, 460)(random);
        std::vector<double> left(static_cast<size_t>(count) + 1), right(left.size());
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = sample(random);
            right[i] = sample(random);
        }
        std::vector<double> taps(static_cast<size_t>(count) + 1);
        for (auto& t : taps)
            t = tap(random);
        // guard, left, right, guard
        double plain[4] = {-7.5, 1.0, 2.0, 9.25};
        double simd[4] = {-7.5, 3.0, 4.0, 9.25};
        resample_dot_plain(left.data(), right.data(), taps.data(), count, plain + 1);
        resample_dot_sse2(left.data(), right.data(), taps.data(), count, simd + 1);
        ASSERT_EQ(std::memcmp(plain, simd, sizeof plain), 0) << "count " << count;
        EXPECT_EQ(simd[0], -7.5);
        EXPECT_EQ(simd[3], 9.25);
    }
}
