// The DC-only shortcut of the fixed-point transform against the transform
// itself, for every DC value a block can hold.
#include <cstring>

#include <gtest/gtest.h>

#include "engine/video/idct.h"
#include "engine/video/mpeg2_macroblock_idct.h"

namespace {

TEST(DcOnlyShortcut, EqualsFixedPointTransformForEveryDc)
{
    // The loop runs over the whole int16_t range, so every DC value a block can hold is compared.
    for (int dc = -32768; dc <= 32767; ++dc) {
        alignas(64) int16_t expected[64] = {};
        alignas(64) int16_t actual[64] = {};
        // Only the DC coefficient is set and the other 63 stay zero, which is the condition the
        // detector is asserted to accept just below.
        expected[0] = actual[0] = int16_t(dc);
        ASSERT_TRUE(mpeg2_block_is_dc_only(actual));
        idct_mmx_c(expected);
        mpeg2_idct_mmx_dc_only(actual);
        // The shortcut must match the full transform exactly in all 64 outputs.
        ASSERT_EQ(0, std::memcmp(expected, actual, sizeof expected)) << "DC " << dc;
    }
}

TEST(DcOnlyShortcut, DetectsAnyOtherCoefficient)
{
    for (auto detect : {mpeg2_block_is_dc_only_c, mpeg2_block_is_dc_only_sse2}) {
        for (int position = 1; position < 64; ++position) {
            // Small values of either sign, 256 (a bit only in the high byte) and -32768 (only the
            // sign bit) must each be seen.
            for (int16_t value : {int16_t(1), int16_t(-1), int16_t(256), int16_t(-32768)}) {
                alignas(64) int16_t block[64] = {};
                // A nonzero DC checks that position 0 itself never marks the block as having other
                // coefficients.
                block[0] = 100;
                block[position] = value;
                EXPECT_FALSE(detect(block)) << position;
            }
        }
        // An all-zero block and one with only a negative DC both count as DC-only.
        alignas(64) int16_t dc[64] = {};
        EXPECT_TRUE(detect(dc));
        dc[0] = -5;
        EXPECT_TRUE(detect(dc));
    }
}

}  // namespace
