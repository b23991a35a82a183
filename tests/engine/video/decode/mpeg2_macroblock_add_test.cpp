// Adding a block into the picture: SSE2 against the plain models on random
// blocks and pixels, guard bytes around every destination line; both leave
// the block zeroed.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/video/mpeg2_macroblock_add.h"

namespace {

constexpr int kStride = 40;   // destination line step (an 8-pixel block at column 16)
constexpr uint8_t kGuard = 0x5A;

TEST(MacroblockAdd, Sse2MatchesModels)
{
    std::mt19937 rng(77);
    // Values around the saturation points: small, near +-255, near +-32768.
    const int ranges[] = {8, 300, 40000};
    for (int add = 0; add < 2; ++add) {
        for (int range : ranges) {
            for (int trial = 0; trial < 200; ++trial) {
                alignas(64) int16_t block_model[64];
                alignas(64) int16_t block_simd[64];
                for (int i = 0; i < 64; ++i) {
                    const int v = int(rng() % (2 * range + 1)) - range;
                    block_model[i] = block_simd[i] = int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
                }
                std::vector<uint8_t> expected(kStride * 10, kGuard);
                for (int r = 1; r <= 8; ++r)
                    for (int c = 16; c < 24; ++c)
                        expected[r * kStride + c] = uint8_t(rng());
                std::vector<uint8_t> actual = expected;
                const Mpeg2AddRoutines& model = mpeg2_add_models();
                const Mpeg2AddRoutines& simd = mpeg2_add_sse2();
                (add ? model.add : model.put)(block_model, expected.data() + kStride + 16, kStride);
                (add ? simd.add : simd.put)(block_simd, actual.data() + kStride + 16, kStride);
                ASSERT_EQ(expected, actual) << (add ? "add" : "put") << " range " << range;
                for (int i = 0; i < 64; ++i) {
                    ASSERT_EQ(block_model[i], 0);
                    ASSERT_EQ(block_simd[i], 0);
                }
                // Nothing outside the 8x8 block changed.
                for (int r = 0; r < 10; ++r) {
                    for (int c = 0; c < kStride; ++c) {
                        if (r == 0 || r == 9 || c < 16 || c >= 24) {
                            ASSERT_EQ(actual[r * kStride + c], kGuard);
                        }
                    }
                }
            }
        }
    }
}

TEST(MacroblockAdd, SaturationCases)
{
    struct Row {
        int add;
        uint8_t pixel;
        int16_t value;
        uint8_t expected;
    } rows[] = {
        {1, 250, 10, 255}, {1, 5, -10, 0}, {1, 100, 32767, 255}, {1, 100, -32768, 0},
        {0, 0, 127, 255},  {0, 0, 128, 255}, {0, 0, -128, 0}, {0, 0, -129, 0},
        {0, 0, 32767, 255}, {0, 0, 5, 133},
    };
    for (const Row& row : rows) {
        for (const Mpeg2AddRoutines* r : {&mpeg2_add_models(), &mpeg2_add_sse2()}) {
            alignas(64) int16_t block[64];
            for (auto& v : block)
                v = row.value;
            uint8_t pixels[8 * 8];
            std::memset(pixels, row.pixel, sizeof pixels);
            (row.add ? r->add : r->put)(block, pixels, 8);
            EXPECT_EQ(pixels[27], row.expected) << int(row.pixel) << " " << row.value;
        }
    }
}

}  // namespace
