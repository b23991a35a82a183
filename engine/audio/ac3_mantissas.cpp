// Mantissa dequantisation (A/52 section 7.3), decoupling (7.4) and
// rematrixing (7.5).
#include <cmath>

#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_tables.h"

using namespace ac3_tables;

void ac3_reset_mantissa_groups()
{
    Ac3State::Frame& f = g_ac3.frame;
    f.pending1 = f.pending2 = f.pending4 = 0;
}

// A private generator in the form of the classic C run-time rand(): 15-bit
// values, seeded 0 by ac3_init, so output does not depend on anyone else's
// use of rand() and is the same on every platform.
int16_t ac3_dither_value()
{
    uint32_t& s = g_ac3.stream.dither_seed;
    s = s * 214013u + 2531011u;
    int32_t r = static_cast<int32_t>((s >> 16) & 0x7FFF);
    return static_cast<int16_t>(r * 46340 / 32767 - 23170);
}

inline int16_t get_mantissa(int bap, int dither)
{
    Ac3State::Frame& f = g_ac3.frame;
    switch (bap) {
    case 0:
        return dither ? ac3_dither_value() : 0;
    case 1:
        if (f.pending1 == 0) {
            uint32_t g = ac3_get_bits(5);
            if (g > 26)
                break;
            f.group1[2] = kLevels3[g / 9];
            f.group1[1] = kLevels3[(g % 9) / 3];
            f.group1[0] = kLevels3[g % 3];
            f.pending1 = 3;
        }
        return f.group1[--f.pending1];
    case 2:
        if (f.pending2 == 0) {
            uint32_t g = ac3_get_bits(7);
            if (g > 124)
                break;
            f.group2[2] = kLevels5[g / 25];
            f.group2[1] = kLevels5[(g % 25) / 5];
            f.group2[0] = kLevels5[g % 5];
            f.pending2 = 3;
        }
        return f.group2[--f.pending2];
    case 3: {
        uint32_t code = ac3_get_bits(3);
        if (code == 7)
            break;
        return kLevels7[code];
    }
    case 4:
        if (f.pending4 == 0) {
            uint32_t g = ac3_get_bits(7);
            if (g > 120)
                break;
            f.group4[1] = kLevels11[g / 11];
            f.group4[0] = kLevels11[g % 11];
            f.pending4 = 2;
        }
        return f.group4[--f.pending4];
    case 5: {
        uint32_t code = ac3_get_bits(4);
        if (code == 15)
            break;
        return kLevels15[code];
    }
    default: {
        // bap 6..15: a two's-complement code, left-justified to 16 bits.
        const int count = kMantissaBits[bap & 15];
        uint32_t code = ac3_get_bits(count);
        return static_cast<int16_t>(static_cast<uint16_t>(code << (16 - count)));
    }
    }
    g_ac3.frame.error = 1;
    return 0;
}

int16_t ac3_get_mantissa(int bap, int dither)
{
    return get_mantissa(bap, dither);
}

void ac3_unpack_mantissas(const _AC3_BSI* bsi, _AC3_AUDBLK* b, double (*coefficients)[256])
{
    const float* scale = g_ac3.transform.exponent_scale;
    ac3_reset_mantissa_groups();
    bool coupling_read = false;
    for (int ch = 0; ch < bsi->nfchans; ++ch) {
        const uint16_t* bap = b->fbw_bap[ch];
        const uint16_t* exponent = b->fbw_exp[ch];
        const int dither = b->dithflag[ch];
        double* out = coefficients[ch];
        const int end = b->endmant[ch];
        for (int bin = 0; bin < end; ++bin) {
            // Zero-bit bins without dither stay as cleared by the caller.
            if (bap[bin] == 0 && !dither)
                continue;
            out[bin] = get_mantissa(bap[bin], dither) * static_cast<double>(scale[exponent[bin]]);
        }
        if (b->cplinu && b->chincpl[ch] && !coupling_read) {
            for (int bin = b->cplstrtmant; bin < b->cplendmant; ++bin)
                b->cplmant[bin] = get_mantissa(b->cpl_bap[bin], 0);
            coupling_read = true;
        }
        if (g_ac3.frame.error)
            return;
    }
    if (b->cplinu) {
        for (int ch = 0; ch < bsi->nfchans; ++ch) {
            if (b->chincpl[ch])
                ac3_uncouple_channel(coefficients[ch], bsi, b, ch);
        }
    }
    if (bsi->lfeon) {
        for (int bin = 0; bin < 7; ++bin)
            coefficients[5][bin] = get_mantissa(b->lfe_bap[bin], 0) *
                                   static_cast<double>(scale[b->lfe_exp[bin]]);
    }
}

void ac3_uncouple_channel(double* coefficients, const _AC3_BSI* bsi, const _AC3_AUDBLK* b,
                          int ch)
{
    const float* scale = g_ac3.transform.exponent_scale;
    int band = -1;
    double coordinate = 0;
    for (int sub = 0; sub < b->ncplsubnd; ++sub) {
        if (sub == 0 || b->cplbndstrc[sub] == 0) {
            ++band;
            const int exponent = b->cplcoexp[ch][band];
            const int mantissa = b->cplcomant[ch][band];
            const double t = exponent == 15 ? mantissa * 2048.0 : (mantissa + 16) * 1024.0;
            // t / 32768 is the coordinate's mantissa; the standard scales the
            // uncoupled coefficient by 8 more.
            coordinate = std::ldexp(t, -(exponent + 3 * b->mstrcplco[ch] + 15)) * 8.0;
            if (bsi->acmod == 2 && b->phsflginu && ch == 1 && b->phsflg[band])
                coordinate = -coordinate;
        }
        const int first = b->cplstrtmant + 12 * sub;
        for (int bin = first; bin < first + 12; ++bin) {
            int mantissa = b->cplmant[bin];
            if (b->dithflag[ch] && b->cpl_bap[bin] == 0)
                mantissa = ac3_dither_value();
            coefficients[bin] = coordinate * mantissa * static_cast<double>(scale[b->cpl_exp[bin]]);
        }
    }
}

void ac3_rematrix(const _AC3_AUDBLK* b, double (*coefficients)[256])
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
            const double left = coefficients[0][bin];
            const double right = coefficients[1][bin];
            coefficients[0][bin] = left + right;
            coefficients[1][bin] = left - right;
        }
    }
}
