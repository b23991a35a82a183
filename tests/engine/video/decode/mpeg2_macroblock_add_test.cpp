// Adding a block into the picture: the saturation cases, for the plain
// models and the SSE2 versions (which are also checked against the models
// on random input with the other SIMD tables).
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/video/mpeg2_macroblock_add.h"

namespace {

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
