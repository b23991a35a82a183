// Exponent decoding (A/52 section 7.1): 7-bit groups of three differentials.
#include <cstring>

#include "engine/audio/ac3_internal.h"

namespace {

// The three differentials of each 7-bit group code, plus 2 (0..4); codes
// 125..127 carry none and are refused before use.
struct Differentials {
    uint8_t d[128][3];
};

constexpr Differentials make_differentials()
{
    Differentials t{};
    for (int code = 0; code < 125; ++code) {
        t.d[code][0] = static_cast<uint8_t>(code / 25);
        t.d[code][1] = static_cast<uint8_t>((code % 25) / 5);
        t.d[code][2] = static_cast<uint8_t>(code % 5);
    }
    return t;
}

constexpr Differentials kDifferentials = make_differentials();

// The whole set into `out` without a test per exponent: false when a code
// or an exponent is out of range, and then `out` holds nothing of use.
template <int GroupSize>
bool decode_groups(int groups, int previous, const uint16_t* group_codes, uint16_t* out)
{
    bool bad = false;
    for (int grp = 0; grp < groups; ++grp) {
        const uint32_t code = group_codes[grp] & 127u;
        bad |= group_codes[grp] > 124;
        for (int i = 0; i < 3; ++i) {
            previous += kDifferentials.d[code][i] - 2;
            bad |= static_cast<uint32_t>(previous) > 24;
            for (int j = 0; j < GroupSize; ++j)
                *out++ = static_cast<uint16_t>(previous);
        }
    }
    return !bad;
}

// The set one exponent at a time, stopping at the first fault as the
// standard's decoder does (what it leaves behind is what a later reuse
// would see).
void decode_groups_checked(int group_size, int groups, int previous, const uint16_t* group_codes,
                           uint16_t* out)
{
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

}  // namespace

void ac3_decode_exponent_set(Ac3ExponentKind kind, int strategy, int groups, int absolute,
                             const uint16_t* group_codes, uint16_t* destination)
{
    const int group_size = 1 << (strategy - 1);   // D15, D25, D45
    uint16_t* out = destination;
    if (kind != kAc3ExpCoupling)
        *out++ = static_cast<uint16_t>(absolute);
    // The parser's group counts give at most 252 exponents.
    alignas(16) uint16_t decoded[256];
    const int count = groups * 3 * group_size;
    if (groups >= 0 && count <= 256) {
        const bool good = group_size == 1   ? decode_groups<1>(groups, absolute, group_codes, decoded)
                          : group_size == 2 ? decode_groups<2>(groups, absolute, group_codes, decoded)
                                            : decode_groups<4>(groups, absolute, group_codes, decoded);
        if (good) {
            std::memcpy(out, decoded, static_cast<size_t>(count) * sizeof decoded[0]);
            return;
        }
    }
    decode_groups_checked(group_size, groups, absolute, group_codes, out);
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
