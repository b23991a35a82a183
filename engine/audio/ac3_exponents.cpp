// Exponent decoding (A/52 section 7.1): 7-bit groups of three differentials.
#include "engine/audio/ac3_internal.h"

void ac3_decode_exponent_set(Ac3ExponentKind kind, int strategy, int groups, int absolute,
                             const uint16_t* group_codes, uint16_t* destination)
{
    const int group_size = 1 << (strategy - 1);   // D15, D25, D45
    int previous = absolute;
    uint16_t* out = destination;
    if (kind != kAc3ExpCoupling)
        *out++ = static_cast<uint16_t>(absolute);
    for (int grp = 0; grp < groups; ++grp) {
        int code = group_codes[grp];
        // Codes 125..127 encode no triple of differentials.
        if (code > 124) {
            g_ac3.frame.error = 1;
            return;
        }
        const int differential[3] = {code / 25 - 2, (code % 25) / 5 - 2, code % 5 - 2};
        for (int d : differential) {
            previous += d;
            // A/52 exponents are 0..24; anything else cannot be scaled.
            if (previous < 0 || previous > 24) {
                g_ac3.frame.error = 1;
                return;
            }
            for (int j = 0; j < group_size; ++j)
                *out++ = static_cast<uint16_t>(previous);
        }
    }
}

void ac3_unpack_exponents(const _AC3_BSI* bsi, _AC3_AUDBLK* b)
{
    for (int ch = 0; ch < bsi->nfchans; ++ch) {
        if (b->chexpstr[ch] == 0)
            continue;
        ac3_decode_exponent_set(kAc3ExpFullBandwidth, b->chexpstr[ch], b->nchgrps[ch],
                                b->exps[ch][0], &b->exps[ch][1], b->fbw_exp[ch]);
        if (g_ac3.frame.error)
            return;
    }
    if (b->cplinu && b->cplexpstr != 0) {
        ac3_decode_exponent_set(kAc3ExpCoupling, b->cplexpstr, b->ncplgrps, b->cplabsexp * 2,
                                b->cplexps, &b->cpl_exp[b->cplstrtmant]);
        if (g_ac3.frame.error)
            return;
    }
    if (bsi->lfeon && b->lfeexpstr != 0)
        ac3_decode_exponent_set(kAc3ExpLfe, 1, 2, b->lfeexps[0], &b->lfeexps[1], b->lfe_exp);
}
