// The four inverse DCTs: the edge cases of the fixed-point arithmetic, the
// SSE2 routine against its plain model, and the IEEE 1180 accuracy test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/video/idct.h"
#include "engine/video/idct_ieee1180.h"

namespace {

struct alignas(64) Block {
    int16_t v[64] = {};
};

Block single(int position, int16_t value)
{
    Block b;
    b.v[position] = value;
    return b;
}

struct FlatCase {
    int16_t dc;
    int16_t rows_0_2_5_7;   // value on rows 0-2 and 5-7
    int16_t rows_3_4;       // value on rows 3 and 4
};

TEST(IdctMmx, DcOnlyBlocksGiveTheStatedValues)
{
    const FlatCase cases[] = {
        {8, 1, 1}, {-8, -1, -1}, {4, 1, 0}, {12, 2, 1}, {4000, 500, 500}, {0, 0, 0},
    };
    for (const FlatCase& c : cases) {
        for (IdctFunction f : {idct_mmx_c, idct_mmx_sse2, idct_mmx, idct_sse}) {
            Block b = single(0, c.dc);
            f(b.v);
            for (int i = 0; i < 64; ++i) {
                const int row = i / 8;
                const int16_t want = (row == 3 || row == 4) ? c.rows_3_4 : c.rows_0_2_5_7;
                ASSERT_EQ(b.v[i], want) << "dc " << c.dc << " position " << i;
            }
        }
    }
}

TEST(IdctMmx, FirstAcCoefficientGivesTheStatedRow)
{
    const int16_t row0[8] = {3, 2, 2, 1, -1, -2, -2, -3};
    for (IdctFunction f : {idct_mmx_c, idct_mmx_sse2}) {
        Block b = single(1, 16);
        f(b.v);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(b.v[x], row0[x]) << x;
    }
}

// Random blocks in three distributions; the SSE2 routine must equal the
// model exactly, saturation and 32-bit wrap-around included. The outputs
// sit between guard words that neither may touch.
TEST(IdctMmx, Sse2EqualsTheModelOnAMillionBlocks)
{
    std::mt19937 random(1180);
    constexpr int kGuard = 32;
    constexpr int16_t kGuardValue = 0x5A5A;
    alignas(64) int16_t model[kGuard + 64 + kGuard];
    alignas(64) int16_t simd[kGuard + 64 + kGuard];
    std::uniform_int_distribution<int> full(-32768, 32767);
    std::uniform_int_distribution<int> coded(-2048, 2047);
    std::uniform_int_distribution<int> position(0, 63);
    std::uniform_int_distribution<int> count(1, 6);
    for (int n = 0; n < 1000000; ++n) {
        for (int i = 0; i < kGuard; ++i) {
            model[i] = simd[i] = kGuardValue;
            model[kGuard + 64 + i] = simd[kGuard + 64 + i] = kGuardValue;
        }
        int16_t* a = model + kGuard;
        int16_t* b = simd + kGuard;
        switch (n % 4) {
        case 3:   // rows 4 to 7 empty (the transform's short cut), any values above
            std::memset(a, 0, 128);
            for (int i = 0; i < 32; ++i)
                a[i] = (n & 4) ? int16_t(full(random)) : int16_t(coded(random) >> (i & 7));
            break;
        case 0:   // sparse, like real blocks
            std::memset(a, 0, 128);
            for (int k = count(random); k > 0; --k)
                a[position(random)] = int16_t(coded(random));
            break;
        case 1:   // dense within the coded range
            for (int i = 0; i < 64; ++i)
                a[i] = int16_t(coded(random));
            break;
        default:   // anything: saturation and wrap-around
            for (int i = 0; i < 64; ++i)
                a[i] = int16_t(full(random));
            break;
        }
        std::memcpy(b, a, 128);
        idct_mmx_c(a);
        idct_mmx_sse2(b);
        ASSERT_EQ(std::memcmp(model, simd, sizeof model), 0) << "block " << n;
        for (int i = 0; i < kGuard; ++i) {
            ASSERT_EQ(simd[i], kGuardValue);
            ASSERT_EQ(simd[kGuard + 64 + i], kGuardValue);
        }
    }
}

TEST(IdctFloatingPoint, ClampAndShortcuts)
{
    idct_float_init();
    idct_ref_init();
    for (IdctFunction f : {idct_float, idct_ref}) {
        Block big = single(0, 4000);
        f(big.v);
        for (int16_t v : big.v)
            EXPECT_EQ(v, 255);
        Block negative = single(0, -4000);
        f(negative.v);
        for (int16_t v : negative.v)
            EXPECT_EQ(v, -256);
        Block last = single(63, 1);
        f(last.v);
        for (int16_t v : last.v)
            EXPECT_EQ(v, 0);
        Block flat = single(0, 8);
        f(flat.v);
        for (int16_t v : flat.v)
            EXPECT_EQ(v, 1);
        Block zero;
        f(zero.v);
        for (int16_t v : zero.v)
            EXPECT_EQ(v, 0);
    }
}

// The zero-row shortcut gives what the full flow gives: a row whose only
// coefficient is the DC, next to a row that takes the full path, must equal
// the same block transformed by the reference.
TEST(IdctFloatingPoint, AgreesWithTheReferenceOnSmoothBlocks)
{
    idct_float_init();
    idct_ref_init();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-300, 300);
    int differences = 0;
    for (int n = 0; n < 2000; ++n) {
        Block a;
        for (int i = 0; i < 64; i += 9)
            a.v[i] = int16_t(value(random));
        Block b = a;
        idct_float(a.v);
        idct_ref(b.v);
        for (int i = 0; i < 64; ++i) {
            ASSERT_LE(std::abs(a.v[i] - b.v[i]), 1);
            differences += a.v[i] != b.v[i];
        }
    }
    // Only exact .5 ties may round differently (to even against half up).
    EXPECT_LT(differences, 2000 * 64 / 100);
}

struct Ieee1180Case {
    const char* name;
    IdctFunction idct;
    int32_t choice;
    bool full_limits;   // all limits of the standard; else peak error only
};

class Ieee1180 : public ::testing::TestWithParam<Ieee1180Case> {};

TEST_P(Ieee1180, SixRuns)
{
    idct_float_init();
    idct_ref_init();
    const Ieee1180Case& c = GetParam();
    const Idct1180Result result = idct_ieee1180(c.idct);
    for (const Idct1180Run& r : result.runs) {
        SCOPED_TRACE(testing::Message() << c.name << " range -" << r.low << ".." << r.high
                                        << " sign " << r.sign);
        EXPECT_LE(r.peak_error, 1);
        EXPECT_TRUE(r.zero_in_zero_out);
        if (c.full_limits) {
            EXPECT_TRUE(r.passes()) << idct_ieee1180_json(result, c.choice);
        }
    }
    std::printf("%s %s\n", c.name, idct_ieee1180_json(result, c.choice).c_str());
}

INSTANTIATE_TEST_SUITE_P(Idct, Ieee1180,
                         ::testing::Values(Ieee1180Case{"reference", idct_ref, IDCT_REFERENCE, true},
                                           Ieee1180Case{"float", idct_float, IDCT_FLOAT, true},
                                           Ieee1180Case{"mmx", idct_mmx, IDCT_MMX, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IdctChoice, SelectsTheTransforms)
{
    EXPECT_EQ(idct_for_choice(IDCT_MMX), &idct_mmx);
    EXPECT_EQ(idct_for_choice(IDCT_REFERENCE), &idct_ref);
    EXPECT_EQ(idct_for_choice(IDCT_FLOAT), &idct_float);
    EXPECT_EQ(idct_for_choice(IDCT_SSE), &idct_sse);
    EXPECT_EQ(idct_for_choice(3), nullptr);
    EXPECT_EQ(idct_for_choice(5), nullptr);
    EXPECT_EQ(idct_for_choice(-1), nullptr);
}

}  // namespace
