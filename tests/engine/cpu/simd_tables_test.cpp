// Every routine of every SIMD table against the plain model in the same
// table slot, on random input with guard values around every output, at
// each CPU level the machine (or LUMADRA_CPU) allows; and the tables' link
// to the CPU module: registered, filled from cpu_flags(), refilled when the
// mask is lowered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_state.h"
#include "engine/audio/mpa_synth_dsp.h"
#include "engine/audio/resample_dot.h"
#include "engine/cpu/cpu.h"
#include "engine/demux/demux_dsp.h"
#include "engine/video/frame_output.h"
#include "engine/video/mpeg2_dsp.h"

namespace {

constexpr size_t kGuard = 32;

// A buffer of `size` values with `kGuard` values on each side, all random;
// two copies go to the model and to the routine under test, and must come
// back identical, guards included.
template <class T>
struct Guarded {
    std::vector<T> values;
    Guarded(size_t size, std::mt19937& random, T low, T high) : values(size + 2 * kGuard)
    {
        for (T& v : values) {
            if constexpr (std::is_floating_point_v<T>)
                v = std::uniform_real_distribution<T>(low, high)(random);
            else
                v = static_cast<T>(std::uniform_int_distribution<int64_t>(low, high)(random));
        }
    }
    T* data() { return values.data() + kGuard; }
    bool operator==(const Guarded& other) const
    {
        return std::memcmp(values.data(), other.values.data(), values.size() * sizeof(T)) == 0;
    }
};

// The live table is the one `fill` makes for `flags`.
template <class Table, void (*Fill)(Table*, uint32_t), Table* Live>
bool live_matches(uint32_t flags)
{
    Table t;
    Fill(&t, flags);
    return std::memcmp(&t, Live, sizeof t) == 0;
}

// ---- AC-3 ------------------------------------------------------------------

void walk_ac3(uint32_t flags, std::mt19937& random)
{
    Ac3Dsp plain, simd;
    ac3_dsp_fill(&plain, 0);
    ac3_dsp_fill(&simd, flags);
    ac3_imdct_init();   // the transform tables
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               0.5, 1.5, 2.5, -0.5, -2.5, 32766.5, 32767.5, -32768.5, -32769.0, -0.0};
    for (int round = 0; round < 200; ++round) {
        const int count = 2 * (round < 20 ? round : int(random() % 300));
        // Mostly within the 16-bit range, some past it, some exact halves.
        Guarded<double> values(count, random, -40000.0, 40000.0);
        for (int i = 0; i < count; ++i) {
            double& v = values.data()[i];
            if (i % 7 == 3)
                v = std::floor(v) + 0.5;
            if (i % 11 == 5)
                v = specials[random() % std::size(specials)];
        }
        Guarded<int16_t> expected(count, random, -32768, 32767);
        Guarded<int16_t> actual = expected;
        plain.to_pcm(values.data(), expected.data(), count);
        simd.to_pcm(values.data(), actual.data(), count);
        ASSERT_TRUE(expected == actual) << "to_pcm, count " << count;
    }
    for (int round = 0; round < 100; ++round) {
        // Time signals of nominal range +-1 with some beyond, the gain of a
        // mix (clipping some), the Dolby surround feed in every other round.
        Guarded<float> left(256, random, -1.5f, 1.5f), right(256, random, -1.5f, 1.5f);
        Guarded<double> y(256, random, -1.0, 1.0);
        if (round % 10 == 9)
            left.data()[random() % 256] = std::numeric_limits<float>::quiet_NaN();
        const double k = std::uniform_real_distribution<double>(0.2, 0.45)(random);
        const double g = 32767.0 * std::uniform_real_distribution<double>(0.5, 3.0)(random);
        const double* feed = round % 2 ? y.data() : nullptr;
        Guarded<int16_t> expected(512, random, -32768, 32767);
        Guarded<int16_t> actual = expected;
        plain.signals_to_pcm(left.data(), right.data(), feed, k, g, expected.data());
        simd.signals_to_pcm(left.data(), right.data(), feed, k, g, actual.data());
        ASSERT_TRUE(expected == actual) << "signals_to_pcm, round " << round;
    }
    for (int round = 0; round < 100; ++round) {
        // Coefficients of a real block: bins past the channel's end are 0.
        Guarded<float> coefficients(256, random, -1.0f, 1.0f);
        const int end = round % 3 == 0 ? 256 : int(random() % 257);
        std::fill(coefficients.data() + end, coefficients.data() + 256, 0.0f);
        Guarded<float> expected(512, random, -1.0f, 1.0f);
        Guarded<float> actual = expected;
        plain.imdct_512_windowed(coefficients.data(), expected.data());
        simd.imdct_512_windowed(coefficients.data(), actual.data());
        ASSERT_TRUE(expected == actual) << "imdct_512_windowed, round " << round;
    }
    for (int round = 0; round < 200; ++round) {
        // A run of every kind of step over random stream bytes: codes of 0
        // to 16 bits anywhere in the run, looked up (7 bits at most, as the
        // grouped codes), their own level or neither, levels anywhere in the
        // table, some codes above their step's last; a sub-range of steps.
        const int count = round < 20 ? round : int(random() % 257);
        const int begin = round % 5 == 4 ? int(random() % (count + 1)) : 0;
        Ac3MantissaSteps steps;
        std::memset(&steps, 0, sizeof steps);
        const uint32_t start = static_cast<uint32_t>(random() % 64);
        for (int i = 0; i < count; ++i) {
            const int kind = int(random() % 3);
            const int width = kind == 0 ? int(random() % 8) : int(random() % 17);
            steps.position[i] = static_cast<uint16_t>(random() % 4000);
            steps.right[i] = static_cast<uint8_t>(32 - width);
            steps.index_shift[i] = static_cast<uint8_t>(kind == 0 ? random() % 3 : 32);
            steps.own_shift[i] = static_cast<uint8_t>(kind == 1 ? 32 - width : 32);
            steps.base[i] = static_cast<uint16_t>(random() % (kind == 0 ? 2048 - 4 * 128 : 2048));
            steps.last[i] = static_cast<uint16_t>(random() % 2 ? 0xFFFF : random() % 200);
        }
        Guarded<uint8_t> bits((start + 4000 + 16) / 8 + 8, random, 0, 255);
        Guarded<int16_t> levels(2048, random, -32768, 32767);
        Guarded<uint16_t> exponents(256, random, 0, 24);
        Guarded<float> expected(count, random, -1.0f, 1.0f);
        Guarded<float> actual = expected;
        const uint32_t plain_bad = plain.mantissa_run(&steps, begin, count, bits.data(), start,
                                                      levels.data(), exponents.data(), expected.data());
        const uint32_t simd_bad = simd.mantissa_run(&steps, begin, count, bits.data(), start,
                                                    levels.data(), exponents.data(), actual.data());
        ASSERT_TRUE(expected == actual) << "mantissa_run, round " << round;
        ASSERT_EQ(plain_bad != 0, simd_bad != 0) << "mantissa_run, round " << round;
    }
    for (int round = 0; round < 300; ++round) {
        // Runs of random pointers (some rounds of only grouped ones, so
        // that groups cross the run's end), any pending levels carried in,
        // dither or not; the plan's unused steps and fields are the guard.
        const int count = round < 20 ? round : int(random() % 257);
        Guarded<uint8_t> expected(sizeof(Ac3MantissaPlan), random, 0, 255);
        Ac3MantissaPlan& in = *reinterpret_cast<Ac3MantissaPlan*>(expected.data());
        in.count = static_cast<uint16_t>(count);
        in.dither = random() % 2 != 0;
        in.entry_pending[0] = static_cast<uint8_t>(random() % 3);
        in.entry_pending[1] = static_cast<uint8_t>(random() % 3);
        in.entry_pending[2] = static_cast<uint8_t>(random() % 2);
        static constexpr uint16_t kGrouped[3] = {1, 2, 4};
        for (int i = 0; i < count; ++i)
            in.bap[i] = static_cast<uint16_t>(round % 4 == 1 ? kGrouped[random() % 3] : random() % 16);
        Guarded<uint8_t> actual = expected;
        plain.mantissa_plan(&in);
        simd.mantissa_plan(reinterpret_cast<Ac3MantissaPlan*>(actual.data()));
        ASSERT_TRUE(expected == actual) << "mantissa_plan, round " << round;
    }
    for (int round = 0; round < 50; ++round) {
        // Blocks of a surround feed (some beyond full scale, some silent)
        // through the filter from a random state, which both must move on
        // alike, mixed into left and right (some clipping, some not a
        // number) and converted.
        Guarded<float> x(256, random, -2.0f, 2.0f);
        if (round % 10 == 3)
            std::fill(x.data(), x.data() + 256, 0.0f);
        Guarded<float> left(256, random, -1.5f, 1.5f), right(256, random, -1.5f, 1.5f);
        if (round % 10 == 9)
            right.data()[random() % 256] = std::numeric_limits<float>::quiet_NaN();
        const double k = std::uniform_real_distribution<double>(0.2, 0.45)(random);
        const double g = 32767.0 * std::uniform_real_distribution<double>(0.5, 3.0)(random);
        Ac3LowPassState state;
        state.x1 = std::uniform_real_distribution<double>(-1, 1)(random);
        state.x2 = std::uniform_real_distribution<double>(-1, 1)(random);
        state.y1 = std::uniform_real_distribution<double>(-1, 1)(random);
        state.y2 = std::uniform_real_distribution<double>(-1, 1)(random);
        Ac3LowPassState plain_state = state, simd_state = state;
        Guarded<int16_t> expected(512, random, -32768, 32767);
        Guarded<int16_t> actual = expected;
        for (int block = 0; block < 3; ++block) {
            plain.surround_to_pcm(left.data(), right.data(), x.data(), &plain_state, k, g, expected.data());
            simd.surround_to_pcm(left.data(), right.data(), x.data(), &simd_state, k, g, actual.data());
            ASSERT_TRUE(expected == actual) << "surround_to_pcm, round " << round << " block " << block;
            ASSERT_EQ(std::memcmp(&plain_state, &simd_state, sizeof plain_state), 0)
                << "surround_to_pcm, round " << round;
        }
    }
    for (int round = 0; round < 200; ++round) {
        // A channel into a fresh output or onto one, ending anywhere.
        Guarded<float> c(256, random, -1.0f, 1.0f);
        const int end = round < 20 ? round * 13 % 257 : int(random() % 257);
        const float w = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        const bool first = round % 2 == 0;
        Guarded<float> expected(256, random, -1.0f, 1.0f);
        Guarded<float> actual = expected;
        plain.mix(expected.data(), c.data(), w, end, first);
        simd.mix(actual.data(), c.data(), w, end, first);
        ASSERT_TRUE(expected == actual) << "mix, end " << end << " first " << first;
    }
    for (int round = 0; round < 50; ++round) {
        Guarded<float> windowed(512, random, -1.0f, 1.0f);
        Guarded<float> expected_delay(256, random, -1.0f, 1.0f);
        Guarded<float> actual_delay = expected_delay;
        Guarded<float> expected(256, random, -1.0f, 1.0f);
        Guarded<float> actual = expected;
        plain.overlap_add(expected.data(), expected_delay.data(), windowed.data());
        simd.overlap_add(actual.data(), actual_delay.data(), windowed.data());
        ASSERT_TRUE(expected == actual) << "overlap_add, round " << round;
        ASSERT_TRUE(expected_delay == actual_delay) << "overlap_add, round " << round;
    }
    for (int round = 0; round < 200; ++round) {
        // PSD and mask as the model gives them (addresses below 0, across
        // the table, above 63), and far beyond in some rounds.
        const int count = round < 40 ? round : int(random() % 257);
        const int reach = round % 4 == 3 ? 1 << 24 : 9000;
        Guarded<int> psd(count, random, round % 4 == 3 ? -reach : 0, round % 4 == 3 ? reach : 3072);
        Guarded<int> mask(count, random, -reach, reach);
        Guarded<uint16_t> expected(count, random, 0, 65535);
        Guarded<uint16_t> actual = expected;
        plain.bap_from_psd(psd.data(), mask.data(), count, expected.data());
        simd.bap_from_psd(psd.data(), mask.data(), count, actual.data());
        ASSERT_TRUE(expected == actual) << "bap_from_psd, count " << count;
    }
    for (int round = 0; round < 300; ++round) {
        // Runs of every length around the vector widths and beyond, from
        // random states.
        const int count = round < 40 ? round : int(random() % 600);
        uint32_t plain_seed = static_cast<uint32_t>(random()), simd_seed = plain_seed;
        Guarded<int16_t> expected(count, random, -32768, 32767);
        Guarded<int16_t> actual = expected;
        plain.dither(&plain_seed, count, expected.data());
        simd.dither(&simd_seed, count, actual.data());
        ASSERT_TRUE(expected == actual) << "dither, count " << count;
        ASSERT_EQ(plain_seed, simd_seed) << "dither, count " << count;
    }
    {
        // Every 15-bit output of the generator once: the state before a
        // draw that lands on r << 16 is (r << 16 - c) / a modulo 2^32.
        uint32_t inverse = 1;
        for (int i = 0; i < 5; ++i)
            inverse *= 2 - 214013u * inverse;   // Newton's step doubles the bits
        ASSERT_EQ(214013u * inverse, 1u);
        for (uint32_t r = 0; r < 32768; ++r) {
            const uint32_t before = ((r << 16) - 2531011u) * inverse;
            uint32_t plain_seed = before, simd_seed = before;
            int16_t expected = 0, actual = 1;
            plain.dither(&plain_seed, 1, &expected);
            simd.dither(&simd_seed, 1, &actual);
            ASSERT_EQ(plain_seed, r << 16);
            ASSERT_EQ(expected, actual) << "dither of output " << r;
        }
    }
}

// ---- resampler ------------------------------------------------------------

void walk_resample(uint32_t flags, std::mt19937& random)
{
    ResampleDsp plain, simd;
    resample_dsp_fill(&plain, 0);
    resample_dsp_fill(&simd, flags);
    // The sums are rounded to 16 bits, so an addition out of the model's
    // order shows only when it moves a sum across a rounding edge: many
    // rounds with taps scaled to keep most sums inside the 16-bit range
    // (with fractions) make that near certain; a few saturate. Every fifth
    // round puts exact halves on the rounding edge itself: one tap of 0.5
    // on odd samples, for ties to even.
    for (int round = 0; round < 3000; ++round) {
        const int count = (round < 32 ? round : int(random() % 32)) * kResampleDotBlock;
        const float reach = 2.0f / std::sqrt(static_cast<float>(std::max(count, 1)));
        // The run plus values past it that must not reach the sums.
        Guarded<float> left(count, random, -32768, 32767), right(count, random, -32768, 32767);
        Guarded<float> taps_a(count, random, -reach, reach), taps_b(count, random, -reach, reach);
        for (float* run : {left.data(), right.data()})
            for (int i = 0; i < count; ++i)
                run[i] = std::round(run[i]);
        if (round % 5 == 4 && count > 0) {
            const int at = int(random() % unsigned(count));
            for (int i = 0; i < count; ++i)
                taps_a.data()[i] = i == at ? 0.5f : 0.0f;
            left.data()[at] = 2.0f * std::floor(left.data()[at] / 2.0f) + 1.0f;
            right.data()[at] = 2.0f * std::floor(right.data()[at] / 2.0f) + 1.0f;
        }
        Guarded<int16_t> expected(4, random, -32768, 32767);
        Guarded<int16_t> actual = expected;
        plain.dot2_pcm(left.data(), right.data(), taps_a.data(), taps_b.data(), count, expected.data());
        simd.dot2_pcm(left.data(), right.data(), taps_a.data(), taps_b.data(), count, actual.data());
        ASSERT_TRUE(expected == actual) << "dot2_pcm, count " << count << ", round " << round;
    }
}

// ---- demultiplexer -------------------------------------------------------

void walk_demux(uint32_t flags, std::mt19937& random)
{
    DemuxDsp plain, simd;
    demux_dsp_fill(&plain, 0);
    demux_dsp_fill(&simd, flags);
    for (int round = 0; round < 2000; ++round) {
        // Bytes 0 and 1 common, so that prefixes, near misses (0 1, 1 0 1,
        // 0 0 0 1) and several codes in a run all occur; the buffer is
        // exactly as long as the run and its two leading bytes, so that a
        // read past the end is caught by the address sanitizer.
        const size_t size = 2 + random() % 200;
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes) {
            const uint32_t r = random() % 16;
            b = r < 6 ? 0 : r < 9 ? 1 : uint8_t(random());
        }
        for (size_t from = 2; from <= size; from += 1 + random() % 7) {
            const uint8_t* begin = bytes.data() + from;
            const uint8_t* end = bytes.data() + size;
            ASSERT_EQ(plain.find_start_code(begin, end) - bytes.data(),
                      simd.find_start_code(begin, end) - bytes.data())
                << "find_start_code, size " << size << " from " << from << " round " << round;
        }
    }
}

// ---- MPEG audio synthesis -------------------------------------------------

void walk_mpa_synth(uint32_t flags, std::mt19937& random)
{
    MpaSynthDsp plain, simd;
    mpa_synth_dsp_fill(&plain, 0);
    mpa_synth_dsp_fill(&simd, flags);
    for (int round = 0; round < 200; ++round) {
        const float scale = round % 3 == 0 ? 1.0f : round % 3 == 1 ? 300.0f : 65536.0f;
        Guarded<float> in(32, random, -scale, scale);
        Guarded<float> expected(32, random, -1, 1);
        Guarded<float> actual = expected;
        plain.dct32(in.data(), expected.data());
        simd.dct32(in.data(), actual.data());
        ASSERT_TRUE(expected == actual) << "dct32, round " << round;
    }
    for (int round = 0; round < 100; ++round) {
        // Matrixed values stay below 2^22 in a real stream; some rounds go
        // past the 16-bit range to test the clipping.
        const float scale = round % 2 ? 40000.0f : 4e6f;
        std::vector<float> rings(2 * 16 * 64);
        std::uniform_real_distribution<float> value(-scale, scale);
        for (float& v : rings)
            v = round % 8 == 3 ? std::round(value(random) / 64) + 0.5f : value(random);
        const auto* ring = reinterpret_cast<const float(*)[16][64]>(rings.data());
        const int offset = int(random() % 16), channels = 1 + round % 2;
        Guarded<int16_t> expected(64, random, -32768, 32767);
        Guarded<int16_t> actual = expected;
        plain.window(ring, offset, channels, expected.data());
        simd.window(ring, offset, channels, actual.data());
        ASSERT_TRUE(expected == actual) << "window, round " << round;
    }
}

// ---- frame output ---------------------------------------------------------

void walk_frame_output(uint32_t flags, std::mt19937& random)
{
    FrameOutputDsp plain, simd;
    frame_output_dsp_fill(&plain, 0);
    frame_output_dsp_fill(&simd, flags);
    for (int round = 0; round < 200; ++round) {
        const size_t count = round < 40 ? size_t(round) : random() % 800;
        Guarded<uint8_t> source(count, random, 0, 255);
        const int16_t gain = int16_t(round % 7 == 0 ? 128 : random() % 257);
        const int16_t offset = int16_t(round % 5 == 0 ? int(random() % 65536) - 32768
                                                      : int(random() % 512) - 256);
        Guarded<uint8_t> expected(count, random, 0, 255);
        Guarded<uint8_t> actual = expected;
        plain.luma_filter(source.data(), expected.data(), count, gain, offset);
        simd.luma_filter(source.data(), actual.data(), count, gain, offset);
        ASSERT_TRUE(expected == actual) << "luma_filter, count " << count;

        Guarded<uint8_t> below(count, random, 0, 255);
        plain.average_lines(source.data(), below.data(), expected.data(), count);
        simd.average_lines(source.data(), below.data(), actual.data(), count);
        ASSERT_TRUE(expected == actual) << "average_lines, count " << count;
    }
}

// ---- MPEG-2 video ---------------------------------------------------------

// 64 coefficients, 64-byte aligned as the decoder keeps them: sparse small
// values like real blocks, dense ones, the full 16-bit range, DC only.
struct alignas(64) Block {
    int16_t c[64];
};

Block random_block(std::mt19937& random, int round)
{
    Block b{};
    switch (round % 4) {
    case 0:
        for (int i = 0; i < 6; ++i)
            b.c[random() % 64] = int16_t(int(random() % 512) - 256);
        break;
    case 1:
        for (int16_t& v : b.c)
            v = int16_t(int(random() % 4096) - 2048);
        break;
    case 2:
        for (int16_t& v : b.c)
            v = int16_t(random());
        break;
    default:
        b.c[0] = int16_t(int(random() % 4096) - 2048);
        if (round % 8 == 7)
            b.c[1 + random() % 63] = 1;
        break;
    }
    return b;
}

void walk_mpeg2(uint32_t flags, std::mt19937& random)
{
    Mpeg2Dsp plain, simd;
    mpeg2_dsp_fill(&plain, 0);
    mpeg2_dsp_fill(&simd, flags);
    for (int round = 0; round < 400; ++round) {
        const Block input = random_block(random, round);
        Block expected = input, actual = input;
        ASSERT_EQ(plain.block_is_dc_only(expected.c), simd.block_is_dc_only(actual.c)) << round;
        plain.idct_mmx(expected.c);
        simd.idct_mmx(actual.c);
        ASSERT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << "idct_mmx, round " << round;
        // Adding into a picture: stride past the block's width, guards around.
        const int stride = 8 + int(random() % 3) * 8;
        // Adding the coefficients themselves, and the transform then adding.
        for (const auto member : {&Mpeg2Dsp::add, &Mpeg2Dsp::idct_mmx_write}) {
            for (int put = 0; put < 2; ++put) {
                const char* name = member == &Mpeg2Dsp::add ? "add" : "idct_mmx_write";
                Block e = input, a = input;
                Guarded<uint8_t> picture_e(size_t(stride) * 8, random, 0, 255);
                Guarded<uint8_t> picture_a = picture_e;
                const Mpeg2AddRoutines& model = plain.*member;
                const Mpeg2AddRoutines& tested = simd.*member;
                (put ? model.put : model.add)(e.c, picture_e.data(), stride);
                (put ? tested.put : tested.add)(a.c, picture_a.data(), stride);
                ASSERT_TRUE(picture_e == picture_a) << name << (put ? " put" : " add") << ", round " << round;
                ASSERT_EQ(std::memcmp(&e, &a, sizeof e), 0) << name << " block cleared, round " << round;
            }
        }
    }
    // Prediction: frame reads (lx2 = 2 lx), field reads and merged frame
    // reads (lx2 = lx); chroma and luma heights.
    struct Shape {
        int lx, lx2, h, x, y;
    };
    const Shape shapes[] = {{64, 128, 8, 16, 3}, {128, 128, 8, 8, 2}, {64, 64, 16, 24, 5},
                            {32, 64, 4, 8, 1},   {64, 64, 8, 40, 7},  {48, 48, 16, 17, 0}};
    // Width 16 and 8 predict one plane; width 0 stands for the routines that
    // predict Cb and Cr together (8 wide), each plane with its own guards.
    for (int unit = 0; unit < 2; ++unit) {
        for (int width : {16, 8, 0}) {
            for (int index = 0; index < 8; ++index) {
                for (const Shape& s : shapes) {
                    for (int trial = 0; trial < 10; ++trial) {
                        const size_t plane = size_t(s.lx2) * (s.h + 4) + size_t(s.lx) * 8;
                        // Every fourth trial uses only extreme values, where the
                        // carries of the averages show.
                        const bool extreme = trial % 4 == 3;
                        std::vector<Guarded<uint8_t>> source, expected;
                        for (int p = 0; p < 2; ++p) {
                            source.emplace_back(plane + 64, random, 0, 255);
                            expected.emplace_back(plane, random, 0, 255);
                            if (extreme) {
                                for (uint8_t& v : source[p].values)
                                    v = v & 1 ? 255 : 0;
                                for (uint8_t& v : expected[p].values)
                                    v = v & 1 ? 255 : 254;
                            }
                        }
                        std::vector<Guarded<uint8_t>> actual = expected;
                        const int dx = 2 * (int(random() % 7) - 3) + ((index >> 1) & 1);
                        const int dy = 2 * int(random() % 3) + (index & 1);
                        const uint8_t* from[2] = {source[0].data() + 8, source[1].data() + 8};
                        const auto run = [&](const McBlockTable& t, std::vector<Guarded<uint8_t>>& out) {
                            if (width == 0)
                                t.chroma[index](from[0], from[1], out[0].data(), out[1].data(), s.lx, s.lx2,
                                                s.h, s.x, s.y, dx, dy);
                            else
                                (width == 16 ? t.wide16 : t.wide8)[index](from[0], out[0].data(), s.lx, s.lx2,
                                                                          s.h, s.x, s.y, dx, dy);
                        };
                        run(plain.mc[unit], expected);
                        run(simd.mc[unit], actual);
                        ASSERT_TRUE(expected[0] == actual[0] && expected[1] == actual[1])
                            << "unit " << unit << " width " << width << " routine " << index;
                    }
                }
            }
        }
    }
}

// ---- the walk -------------------------------------------------------------

struct Walker {
    const char* table;   // the name the table registers with
    void (*walk)(uint32_t flags, std::mt19937& random);
    bool (*live_matches)(uint32_t flags);   // the live table is the one for `flags`
};

const Walker kWalkers[] = {
    {"ac3", walk_ac3, live_matches<Ac3Dsp, ac3_dsp_fill, &g_ac3_dsp>},
    {"resample", walk_resample, live_matches<ResampleDsp, resample_dsp_fill, &g_resample_dsp>},
    {"mpa_synth", walk_mpa_synth, live_matches<MpaSynthDsp, mpa_synth_dsp_fill, &g_mpa_synth_dsp>},
    {"frame_output", walk_frame_output,
     live_matches<FrameOutputDsp, frame_output_dsp_fill, &g_frame_output_dsp>},
    {"mpeg2", walk_mpeg2, live_matches<Mpeg2Dsp, mpeg2_dsp_fill, &g_mpeg2_dsp>},
    {"demux", walk_demux, live_matches<DemuxDsp, demux_dsp_fill, &g_demux_dsp>},
};

TEST(SimdTables, EveryRegisteredTableIsWalked)
{
    std::set<std::string> registered, walked;
    for (const CpuTable* t = cpu_tables(); t; t = t->next)
        registered.insert(t->name);
    for (const Walker& w : kWalkers)
        walked.insert(w.table);
    EXPECT_EQ(registered, walked);
}

TEST(SimdTables, RoutinesMatchThePlainModelsAtEveryLevel)
{
    const int32_t best = cpu_level();
    std::printf("CPU level in use: %s (detected flags 0x%x)\n", cpu_level_name(best),
                cpu_detected_flags());
    for (int32_t level = kCpuLevelPlain; level <= best; ++level) {
        for (const Walker& w : kWalkers) {
            SCOPED_TRACE(std::string(w.table) + " at " + cpu_level_name(level));
            std::mt19937 random(static_cast<uint32_t>(1000 * level + 17));
            w.walk(cpu_level_flags(level), random);
        }
    }
}

TEST(SimdTables, LiveTablesFollowTheFlagsAndTheMask)
{
    for (const Walker& w : kWalkers)
        EXPECT_TRUE(w.live_matches(cpu_flags())) << w.table;
    cpu_set_mask(0);
    EXPECT_EQ(cpu_flags(), 0u);
    EXPECT_EQ(cpu_level(), kCpuLevelPlain);
    for (const Walker& w : kWalkers)
        EXPECT_TRUE(w.live_matches(0)) << w.table << " not refilled with the plain models";
    cpu_set_mask(~0u);
    EXPECT_EQ(cpu_flags(), cpu_detected_flags());
    for (const Walker& w : kWalkers)
        EXPECT_TRUE(w.live_matches(cpu_detected_flags())) << w.table;
}

TEST(SimdTables, EnvironmentLevelIsHonoured)
{
    // Under LUMADRA_CPU=NAME (as CI runs this test once) the detected flags
    // never exceed that level's.
    const char* name = std::getenv("LUMADRA_CPU");
    const int32_t wanted = cpu_level_from_name(name);
    if (wanted < 0)
        GTEST_SKIP() << "LUMADRA_CPU not set to a level";
    EXPECT_EQ(cpu_detected_flags() & ~cpu_level_flags(wanted), 0u);
    EXPECT_LE(cpu_level(), wanted);
}

TEST(SimdTables, LevelNames)
{
    const char* names[] = {"plain", "sse2", "avx", "avx2"};
    for (int32_t level = 0; level < kCpuLevelCount; ++level) {
        EXPECT_STREQ(cpu_level_name(level), names[level]);
        EXPECT_EQ(cpu_level_from_name(names[level]), level);
    }
    EXPECT_EQ(cpu_level_from_name("sse3"), -1);
    EXPECT_EQ(cpu_level_from_name(""), -1);
    EXPECT_EQ(cpu_level_from_name(nullptr), -1);
    EXPECT_EQ(cpu_level_flags(kCpuLevelAvx2), kCpuSse2 | kCpuAvx | kCpuAvx2);
    EXPECT_EQ(cpu_level_flags(-1), 0u);
}

}  // namespace
