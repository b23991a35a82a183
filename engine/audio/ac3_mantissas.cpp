// Mantissa dequantisation (A/52 section 7.3), decoupling (7.4) and
// rematrixing (7.5).
#include <bit>
#include <cstring>

#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_tables.h"

using namespace ac3_tables;

void ac3_reset_mantissa_groups()
{
    Ac3State::Frame& f = g_ac3.frame;
    f.pending1 = f.pending2 = f.pending4 = 0;
}

namespace {

// The generator's next value scaled to +-0.707 of full scale.
inline int16_t dither_from(uint32_t& s)
{
    s = s * 214013u + 2531011u;
    const int32_t r = static_cast<int32_t>((s >> 16) & 0x7FFF);
    return static_cast<int16_t>(r * 46340 / 32767 - 23170);
}

// The mantissa loop's working copy of the bit reader, the groups and the
// dither seed: locals the compiler keeps in registers, stored back to the
// module state once per channel.
struct MantissaReader {
    const uint8_t* bits;
    uint32_t position, limit;
    uint32_t seed;
    bool error;
    const int16_t *next1, *next2, *next4;   // rest of the current groups
    int pending1, pending2, pending4;
    int16_t group1[3], group2[3], group4[2];

    MantissaReader()
    {
        const Ac3State::Frame& f = g_ac3.frame;
        bits = f.bits;
        position = f.bit_position;
        limit = f.bit_limit;
        seed = g_ac3.stream.dither_seed;
        error = false;
        pending1 = f.pending1;
        pending2 = f.pending2;
        pending4 = f.pending4;
        for (int i = 0; i < pending1; ++i)
            group1[i] = f.group1[pending1 - 1 - i];
        for (int i = 0; i < pending2; ++i)
            group2[i] = f.group2[pending2 - 1 - i];
        for (int i = 0; i < pending4; ++i)
            group4[i] = f.group4[pending4 - 1 - i];
        next1 = group1;
        next2 = group2;
        next4 = group4;
    }

    // Stores the state back (the groups in the module's order: the next
    // level at index pending - 1).
    void store()
    {
        Ac3State::Frame& f = g_ac3.frame;
        f.bit_position = position;
        if (error)
            f.error = 1;
        g_ac3.stream.dither_seed = seed;
        f.pending1 = pending1;
        f.pending2 = pending2;
        f.pending4 = pending4;
        for (int i = 0; i < pending1; ++i)
            f.group1[pending1 - 1 - i] = next1[i];
        for (int i = 0; i < pending2; ++i)
            f.group2[pending2 - 1 - i] = next2[i];
        for (int i = 0; i < pending4; ++i)
            f.group4[pending4 - 1 - i] = next4[i];
    }

    // 1..16 bits. The frame buffer has 8 zero bytes past the longest frame,
    // so an 8-byte load at any byte inside the frame stays in the buffer.
    uint32_t read(uint32_t count)
    {
        if (position + count > limit) [[unlikely]] {
            error = true;
            position = limit;
            return 0;
        }
        uint64_t word;
        std::memcpy(&word, bits + (position >> 3), 8);
        word = __builtin_bswap64(word) << (position & 7);
        position += count;
        return static_cast<uint32_t>(word >> (64 - count));
    }

    int16_t fail()
    {
        error = true;
        return 0;
    }

    int16_t mantissa(int bap, int dither)
    {
        switch (bap) {
        case 0:
            return dither ? dither_from(seed) : 0;
        case 1:
            if (pending1 == 0) {
                const uint32_t g = read(5);
                if (g > 26)
                    return fail();
                next1 = kGroups3[g].data();
                pending1 = 3;
            }
            --pending1;
            return *next1++;
        case 2:
            if (pending2 == 0) {
                const uint32_t g = read(7);
                if (g > 124)
                    return fail();
                next2 = kGroups5[g].data();
                pending2 = 3;
            }
            --pending2;
            return *next2++;
        case 3: {
            const uint32_t code = read(3);
            if (code == 7)
                return fail();
            return kLevels7[code];
        }
        case 4:
            if (pending4 == 0) {
                const uint32_t g = read(7);
                if (g > 120)
                    return fail();
                next4 = kGroups11[g].data();
                pending4 = 2;
            }
            --pending4;
            return *next4++;
        case 5: {
            const uint32_t code = read(4);
            if (code == 15)
                return fail();
            return kLevels15[code];
        }
        default: {
            // bap 6..15: a two's-complement code, left-justified to 16 bits.
            const int count = kMantissaBits[bap & 15];
            const uint32_t code = read(count);
            return static_cast<int16_t>(static_cast<uint16_t>(code << (16 - count)));
        }
        }
    }
};

// 2^-(e + 15) for an exponent 0..24 (the exponent decoder refuses others),
// built from its bits so that the scaling loops vectorise; the values of
// the transform's exponent table.
inline float exponent_scale(uint32_t e)
{
    return std::bit_cast<float>((127u - 15u - e) << 23);
}

}  // namespace

// A private generator in the form of the classic C run-time rand(): 15-bit
// values, seeded 0 by ac3_init, so output does not depend on anyone else's
// use of rand() and is the same on every platform.
int16_t ac3_dither_value()
{
    return dither_from(g_ac3.stream.dither_seed);
}

int16_t ac3_get_mantissa(int bap, int dither)
{
    MantissaReader r;
    const int16_t value = r.mantissa(bap, dither);
    r.store();
    return value;
}

void ac3_unpack_mantissas(const _AC3_BSI* bsi, _AC3_AUDBLK* b, float (*coefficients)[256])
{
    const float* scale = g_ac3.transform.exponent_scale;
    ac3_reset_mantissa_groups();
    MantissaReader r;
    bool coupling_read = false;
    for (int ch = 0; ch < bsi->nfchans; ++ch) {
        const uint16_t* bap = b->fbw_bap[ch];
        const uint16_t* exponent = b->fbw_exp[ch];
        const int dither = b->dithflag[ch];
        float* out = coefficients[ch];
        const int end = b->endmant[ch];
        for (int bin = 0; bin < end; ++bin) {
            // Zero-bit bins without dither stay as cleared by the caller.
            if (bap[bin] == 0 && !dither)
                continue;
            // Exact in single precision: a 16-bit value times a power of two.
            out[bin] = r.mantissa(bap[bin], dither) * scale[exponent[bin]];
        }
        if (b->cplinu && b->chincpl[ch] && !coupling_read) {
            for (int bin = b->cplstrtmant; bin < b->cplendmant; ++bin)
                b->cplmant[bin] = r.mantissa(b->cpl_bap[bin], 0);
            coupling_read = true;
        }
        if (r.error) {
            r.store();
            return;
        }
    }
    if (b->cplinu) {
        // Decoupling draws dither from the generator too.
        r.store();
        for (int ch = 0; ch < bsi->nfchans; ++ch) {
            if (b->chincpl[ch])
                ac3_uncouple_channel(coefficients[ch], bsi, b, ch);
        }
        r.seed = g_ac3.stream.dither_seed;
    }
    if (bsi->lfeon) {
        for (int bin = 0; bin < 7; ++bin)
            coefficients[5][bin] = r.mantissa(b->lfe_bap[bin], 0) * scale[b->lfe_exp[bin]];
    }
    r.store();
}

void ac3_uncouple_channel(float* coefficients, const _AC3_BSI* bsi, const _AC3_AUDBLK* b,
                          int ch)
{
    // The mantissas first, drawing dither in bin order where the coupling
    // channel has no bits; then each band in single precision, which gives
    // the same values as double: the coordinate is an integer of at most 15
    // bits times a power of two, so its product with a 16-bit mantissa is
    // rounded once either way, and the exponent scale is exact.
    alignas(16) int16_t mantissas[256];
    const bool dither = b->dithflag[ch] != 0;
    uint32_t seed = g_ac3.stream.dither_seed;
    for (int bin = b->cplstrtmant; bin < b->cplendmant; ++bin)
        mantissas[bin] = dither && b->cpl_bap[bin] == 0 ? dither_from(seed) : b->cplmant[bin];
    g_ac3.stream.dither_seed = seed;
    int band = -1;
    float coordinate = 0;
    for (int sub = 0; sub < b->ncplsubnd; ++sub) {
        if (sub == 0 || b->cplbndstrc[sub] == 0) {
            ++band;
            const int exponent = b->cplcoexp[ch][band];
            const int mantissa = b->cplcomant[ch][band];
            const int t = exponent == 15 ? mantissa * 2048 : (mantissa + 16) * 1024;
            // t / 32768 is the coordinate's mantissa; the standard scales the
            // uncoupled coefficient by 8 more: t x 2^-(exponent + 3 mstrcplco + 12).
            const uint32_t shift = static_cast<uint32_t>(exponent + 3 * b->mstrcplco[ch] + 12);
            coordinate = static_cast<float>(t) * std::bit_cast<float>((127u - shift) << 23);
            if (bsi->acmod == 2 && b->phsflginu && ch == 1 && b->phsflg[band])
                coordinate = -coordinate;
        }
        const int first = b->cplstrtmant + 12 * sub;
        for (int bin = first; bin < first + 12; ++bin)
            coefficients[bin] = coordinate * static_cast<float>(mantissas[bin]) *
                                exponent_scale(b->cpl_exp[bin]);
    }
}

void ac3_rematrix(const _AC3_AUDBLK* b, float (*coefficients)[256])
{
    int bands = 4;
    if (b->cplinu)
        bands = b->cplbegf > 2 ? 4 : b->cplbegf > 0 ? 3 : 2;
    for (int band = 0; band < bands; ++band) {
        if (!b->rematflg[band])
            continue;
        int last = kRematrixEnd[band];
        if (b->cplinu && band == bands - 1)
            last = 36 + 12 * b->cplbegf;
        for (int bin = kRematrixStart[band]; bin <= last; ++bin) {
            const float left = coefficients[0][bin];
            const float right = coefficients[1][bin];
            coefficients[0][bin] = left + right;
            coefficients[1][bin] = left - right;
        }
    }
}
