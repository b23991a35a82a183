// The downmix alone, on synthetic channel slots with no bitstream.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/ac3_internal.h"

namespace {

// Six input slots of one 256-sample block for ac3_downmix. Slot 5 is read as the LFE, as the table
// cases with lfeon show.
struct Slots {
    // The decoder's time samples are single precision; the expected values
    // are formed in double from the same decimal inputs, which the float
    // rounding moves by far less than a step of 16-bit output.
    float c[6][256] = {};
    // Every sample of the slot gets the same value, so in a table case every output pair must
    // equal one expected pair.
    void fill(int slot, double value)
    {
        for (float& x : c[slot])
            x = static_cast<float>(value);
    }
};

// Only the four fields these tests vary are set; the rest of the bsi stays zero from
// value-initialization.
_AC3_BSI make_bsi(int acmod, int lfeon, int cmixlev = 0, int surmixlev = 0)
{
    _AC3_BSI bsi{};
    bsi.acmod = static_cast<uint16_t>(acmod);
    bsi.lfeon = static_cast<uint16_t>(lfeon);
    bsi.cmixlev = static_cast<uint16_t>(cmixlev);
    bsi.surmixlev = static_cast<uint16_t>(surmixlev);
    return bsi;
}

// 256 stereo pairs, with left at even indices and right at odd ones.
struct Mixed {
    int16_t pcm[512];
};

// The settings are applied before ac3_init, so the reset starts the surround filter from zero
// under them. Afterwards gain 3.0 with dolby on is restored, as ac3_ours_decode does, so one
// case's settings do not leak into the next.
Mixed mix(const Slots& s, const _AC3_BSI& bsi, double gain, int dolby)
{
    ac3_set_downmix(gain, dolby);
    ac3_init();   // clears the surround filter
    Mixed m{};
    _AC3_AUDBLK* audblk = new _AC3_AUDBLK{};
    ac3_downmix(audblk, &bsi, s.c, m.pcm);
    delete audblk;
    ac3_set_downmix(3.0, 1);
    return m;
}

// nearbyint in the default rounding mode rounds halves to even, matching what
// RoundsHalvesToEvenAndSaturates requires of the decoder. The expected values here need no
// clamping.
int16_t expect16(double v)
{
    return static_cast<int16_t>(std::nearbyint(v));
}

struct DownmixCase {
    const char* name;
    int acmod, lfeon, cmixlev, surmixlev, dolby;
    double gain;
    double slot_values[6];
    double left, right;   // expected, before x gain x 32767 (gain only for acmod >= 3)
};

// Slots missing from a brace list stay zero. In three_zero_clev0, left = 0.4143 x 0.1 + 0.2928 x
// 0.2 = 0.09999, and x 32767 gives 3276. Mono ignores its gain of 3.0: 0.7071 x 0.3 x 32767 =
// 6950.9, which rounds to 6951.
const DownmixCase kCases[] = {
    {"mono", 1, 0, 0, 0, 0, 3.0, {0.3}, 0.7071 * 0.3, 0.7071 * 0.3},
    {"dual_mono_uses_first", 0, 0, 0, 0, 0, 3.0, {0.3, -0.9}, 0.7071 * 0.3, 0.7071 * 0.3},
    {"stereo_unity_gain", 2, 0, 0, 0, 1, 3.0, {0.5, -0.25}, 0.5, -0.25},
    {"three_zero_clev0", 3, 0, 0, 0, 0, 1.0, {0.1, 0.2, 0.3}, 0.4143 * 0.1 + 0.2928 * 0.2, 0.4143 * 0.3 + 0.2928 * 0.2},
    {"three_zero_clev1", 3, 0, 1, 0, 0, 1.0, {0.1, 0.2, 0.3}, 0.4143 * 0.1 + 0.2468 * 0.2, 0.4143 * 0.3 + 0.2468 * 0.2},
    {"three_zero_clev2", 3, 0, 2, 0, 0, 1.0, {0.1, 0.2, 0.3}, 0.4143 * 0.1 + 0.2071 * 0.2, 0.4143 * 0.3 + 0.2071 * 0.2},
    {"three_zero_clev3", 3, 0, 3, 0, 0, 1.0, {0.1, 0.2, 0.3}, 0.4143 * 0.1 + 0.2468 * 0.2, 0.4143 * 0.3 + 0.2468 * 0.2},
    {"two_one_slev2_silences_s", 4, 0, 0, 2, 0, 1.0, {0.1, 0.2, 0.9}, 0.4143 * 0.1, 0.4143 * 0.2},
    {"three_one_same_centre", 5, 0, 0, 1, 0, 2.0, {0.1, 0.2, 0.3, 0.4},
     0.4143 * 0.1 + 0.2928 * 0.2 + 0.2071 * 0.4, 0.4143 * 0.3 + 0.2928 * 0.2 + 0.2071 * 0.4},
    {"two_two_ignores_lfe", 6, 1, 0, 0, 0, 1.0, {0.1, 0.2, 0.3, 0.4, 0, 0.8},
     0.4143 * 0.1 + 0.2928 * 0.3, 0.4143 * 0.2 + 0.2928 * 0.4},
    {"three_two_lfe_into_centre", 7, 1, 0, 3, 0, 1.0, {0.1, 0.2, 0.3, 0.05, 0.06, 0.4},
     0.4143 * 0.1 + 0.2928 * 0.6 + 0.2071 * 0.05, 0.4143 * 0.3 + 0.2928 * 0.6 + 0.2071 * 0.06},
    {"dolby_three_two_silent_surrounds", 7, 0, 2, 2, 1, 3.0, {0.1, 0.2, 0.3},
     0.3204 * 0.1 + 0.2265 * 0.2, 0.3204 * 0.3 + 0.2265 * 0.2},
    {"dolby_three_two_lfe", 7, 1, 0, 0, 1, 1.0, {0.1, 0.2, 0.3, 0, 0, 0.1},
     0.3204 * 0.1 + 0.2265 * 0.3, 0.3204 * 0.3 + 0.2265 * 0.3},
};

class Ac3Downmix : public ::testing::TestWithParam<DownmixCase> {};

void PrintTo(const DownmixCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(Ac3Downmix, EveryOutputSampleFollowsTheTable)
{
    const DownmixCase& c = GetParam();
    Slots s;
    for (int slot = 0; slot < 6; ++slot)
        s.fill(slot, c.slot_values[slot]);
    const Mixed m = mix(s, make_bsi(c.acmod, c.lfeon, c.cmixlev, c.surmixlev), c.gain, c.dolby);
    // As in the model, the gain scales only layouts of three or more channels.
    const double g = (c.acmod >= 3 ? c.gain : 1.0) * 32767.0;
    for (int n = 0; n < 256; ++n) {
        ASSERT_EQ(m.pcm[2 * n], expect16(g * c.left)) << "sample " << n;
        ASSERT_EQ(m.pcm[2 * n + 1], expect16(g * c.right)) << "sample " << n;
    }
}

// The case name becomes the test name's suffix, so a failure points at a table row.
INSTANTIATE_TEST_SUITE_P(Table, Ac3Downmix, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A ramp catches any shift between input and output sample index. At n = 128 both sides must be
// 0.2928 x 0.25 x 32767 = 2398.5, which rounds to 2399.
TEST(Ac3DownmixUnits, CentreOfTheSameSampleIndex)
{
    Slots s;
    for (int n = 0; n < 256; ++n)
        s.c[1][n] = n / 512.0f;   // a ramp on the centre of 3/1
    const Mixed m = mix(s, make_bsi(5, 0), 1.0, 0);
    for (int n = 0; n < 256; ++n) {
        ASSERT_EQ(m.pcm[2 * n], expect16(32767.0 * 0.2928 * (n / 512.0)));
        ASSERT_EQ(m.pcm[2 * n + 1], m.pcm[2 * n]);
    }
}

// With both fronts zero, only the filtered surround reaches the output, with opposite signs on the
// two sides. Eight blocks of 256 samples let the filter settle before the final pair is checked.
TEST(Ac3DownmixUnits, SurroundLowPassHasUnityGainAtDc)
{
    // Dolby 2/1 with a constant surround: once the filter has settled,
    // right - left = 2 x 0.4143 x S.
    Slots s;
    s.fill(2, 0.5);
    ac3_set_downmix(1.0, 1);
    ac3_init();
    const _AC3_BSI bsi = make_bsi(4, 0);
    _AC3_AUDBLK* audblk = new _AC3_AUDBLK{};
    int16_t pcm[512];
    for (int block = 0; block < 8; ++block)
        ac3_downmix(audblk, &bsi, s.c, pcm);
    delete audblk;
    ac3_set_downmix(3.0, 1);
    // Index 511 is the right channel of the last sample and 510 its left.
    EXPECT_EQ(pcm[511], expect16(32767.0 * 0.4143 * 0.5));
    EXPECT_EQ(pcm[510], expect16(-32767.0 * 0.4143 * 0.5));
}

TEST(Ac3DownmixUnits, RoundsHalvesToEvenAndSaturates)
{
    // Halves go to the even neighbour, values outside the 16-bit range are clamped, and NaN gives
    // 0.
    const struct { double in; int16_t out; } rows[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.49, 0}, {1e9, 32767},
        {32767.4, 32767}, {-32768.6, -32768}, {-1e9, -32768}, {std::nan(""), 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ac3_round_clip16(row.in), row.out) << row.in;
}

}  // namespace
