// The prediction block routines: SSE2 against the plain models on extreme
// values (random input is walked with the other SIMD tables), and the
// rounding cases that tell the units apart.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/video/mc_block.h"

namespace {

constexpr int kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

struct Case {
    int lx, lx2, h, x, y;
};

// A destination plane with guard bytes on both sides, all random inside.
struct GuardedPlane {
    std::vector<uint8_t> bytes;
    explicit GuardedPlane(size_t size, std::mt19937& rng) : bytes(size + 2 * kGuard, kGuardByte)
    {
        for (size_t i = 0; i < size; ++i)
            bytes[kGuard + i] = uint8_t(rng());
    }
    uint8_t* data() { return bytes.data() + kGuard; }
    bool guards_intact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (bytes[i] != kGuardByte || bytes[bytes.size() - 1 - i] != kGuardByte)
                return false;
        return true;
    }
};

// Extreme pixel values exercise the carries of the exact four-term average.
TEST(McBlock, Sse2MatchesModelsOnExtremeValues)
{
    std::mt19937 rng(99);
    const uint8_t values[] = {0, 1, 2, 127, 128, 253, 254, 255};
    for (int unit = 0; unit < 2; ++unit) {
        for (int index : {3, 7}) {
            for (int trial = 0; trial < 200; ++trial) {
                std::vector<uint8_t> source(17 * 40);
                for (auto& b : source)
                    b = values[rng() % 8];
                std::vector<uint8_t> expected(40 * 17), actual;
                for (auto& b : expected)
                    b = values[rng() % 8];
                actual = expected;
                mc_block_models(McUnit(unit)).wide16[index](source.data(), expected.data(), 40, 40, 16, 0, 0, 1, 1);
                mc_block_sse2(McUnit(unit)).wide16[index](source.data(), actual.data(), 40, 40, 16, 0, 0, 1, 1);
                ASSERT_EQ(expected, actual) << "unit " << unit << " routine " << index;
            }
        }
    }
}

struct RoundingRow {
    const char* name;
    int index;         // routine index
    uint8_t a, a1, b, b1, p;
    uint8_t mmx, sse;  // expected predictions
};

// One pixel of each formula: where the units agree and where they do not.
TEST(McBlock, RoundingOfBothUnits)
{
    const RoundingRow rows[] = {
        {"hv: a = 1, rest 0", 3, 1, 0, 0, 0, 0, 0, 1},
        {"hv: exact quarter", 3, 1, 1, 1, 0, 0, 1, 1},
        {"hv: 3 + 0 + 0 + 0", 3, 3, 0, 0, 0, 0, 1, 1},
        {"hv: 1 + 0 + 1 + 0", 3, 1, 0, 1, 0, 0, 1, 1},
        {"hv: 2 + 1 + 1 + 1", 3, 2, 1, 1, 1, 0, 1, 2},
        {"v: 10 and 13", 1, 10, 0, 13, 0, 0, 12, 12},
        {"h: 10 and 13", 2, 10, 13, 0, 0, 0, 12, 12},
        {"copy averaged: 10 with 13", 4, 10, 0, 0, 0, 13, 12, 12},
        {"v averaged", 5, 10, 0, 11, 0, 3, 7, 7},
        {"h averaged", 6, 0, 1, 0, 0, 1, 1, 1},
        {"hv averaged: a = 1 on 0", 7, 1, 0, 0, 0, 0, 0, 1},
        {"hv averaged: 255s", 7, 255, 255, 255, 255, 255, 255, 255},
    };
    for (const RoundingRow& row : rows) {
        for (int unit = 0; unit < 2; ++unit) {
            for (bool simd : {false, true}) {
                // Two-line source of 17 pixels, a/a' on line 0, b/b' on line 1.
                uint8_t source[2][24] = {};
                for (int i = 0; i < 24; i += 2) {
                    source[0][i] = row.a;
                    source[0][i + 1] = row.a1;
                    source[1][i] = row.b;
                    source[1][i + 1] = row.b1;
                }
                uint8_t destination[24];
                for (auto& d : destination)
                    d = row.p;
                const McBlockTable& t = simd ? mc_block_sse2(McUnit(unit)) : mc_block_models(McUnit(unit));
                const int dx = (row.index >> 1) & 1;
                const int dy = row.index & 1;
                t.wide8[row.index](&source[0][0], destination, 24, 24, 1, 0, 0, dx, dy);
                const uint8_t want = unit == kMcUnitMmx ? row.mmx : row.sse;
                EXPECT_EQ(destination[0], want) << row.name << (unit ? " mmx" : " sse")
                                                << (simd ? " sse2" : " model");
            }
        }
    }
}

// Integer part of a negative odd vector rounds toward minus infinity:
// (-3, -3) reads from one pixel left and one line up of (-1, -1).
TEST(McBlock, NegativeHalfPelVectorRoundsDown)
{
    uint8_t plane[8][32];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 32; ++c)
            plane[r][c] = uint8_t(16 * r + c);
    uint8_t out[8 * 32] = {};
    // Block at (4, 4), vector (-3, -3): a = plane[2][2] with both half flags.
    mc_block_models(kMcUnitMmx).wide8[3](&plane[0][0], out, 32, 32, 1, 4, 4, -3, -3);
    const int a = plane[2][2], a1 = plane[2][3], b = plane[3][2], b1 = plane[3][3];
    EXPECT_EQ(out[4 * 32 + 4], (a + a1 + b + b1 + 2) >> 2);
}

}  // namespace
