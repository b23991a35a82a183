// The downmix before the inverse transform. The transform, windowing and
// overlap-add are linear, so mixing the coefficients of the channels that
// share a transform length and transforming each output signal once gives
// the same samples as transforming every channel and mixing after, with two
// or three transforms per block instead of up to six. Where the channels of
// a block differ in transform length, each length's channels are mixed and
// transformed apart and the windowed results added before the overlap.
#include <algorithm>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_internal.h"

namespace {

enum Length { kLong = 0, kShort = 1 };

}  // namespace

void ac3_mix_plain(float* mixed, const float* c, float w, int end, bool first)
{
    if (first) {
        for (int bin = 0; bin < end; ++bin)
            mixed[bin] = w * c[bin];
        std::fill(mixed + end, mixed + 256, 0.0f);
    } else {
        for (int bin = 0; bin < end; ++bin)
            mixed[bin] += w * c[bin];
    }
}

void ac3_downmix_in_frequency(const _AC3_AUDBLK* b, const _AC3_BSI* bsi,
                              const float (*coefficients)[256], int16_t* out)
{
    const Ac3MixMatrix m = ac3_mix_matrix(bsi);
    // The slots in use, their transform length (the LFE's is always long)
    // and the end of their coded bins: the rest of a slot is zero.
    int slots[6], lengths[6], ends[6], count = 0;
    for (int ch = 0; ch < bsi->nfchans; ++ch) {
        slots[count] = ch;
        lengths[count] = b->blksw[ch] ? kShort : kLong;
        ends[count++] = std::min(256, int(b->cplinu && b->chincpl[ch] ? b->cplendmant : b->endmant[ch]));
    }
    // Rematrixing may carry one channel's bins past the other's end.
    if (bsi->acmod == 2 && count >= 2)
        ends[0] = ends[1] = std::max(ends[0], ends[1]);
    if (bsi->lfeon) {
        slots[count] = 5;
        lengths[count] = kLong;
        ends[count++] = 7;
    }
    alignas(32) float mixed[2][256];
    alignas(32) float signals[3][256];
    for (int o = 0; o < m.outputs; ++o) {
        bool used[2] = {false, false};
        for (int i = 0; i < count; ++i) {
            const float w = m.weight[o][slots[i]];
            if (w == 0.0f)
                continue;
            g_ac3_dsp.mix(mixed[lengths[i]], coefficients[slots[i]], w, ends[i], !used[lengths[i]]);
            used[lengths[i]] = true;
        }
        float* delay = g_ac3.stream.mix_delay[o];
        float* samples = signals[o];
        alignas(16) float windowed[512], windowed_short[512];
        if (used[kLong] && used[kShort]) {
            g_ac3_dsp.imdct_512_windowed(mixed[kLong], windowed);
            ac3_imdct_256_windowed(mixed[kShort], windowed_short);
            for (int n = 0; n < 512; ++n)
                windowed[n] += windowed_short[n];
        } else if (used[kLong]) {
            g_ac3_dsp.imdct_512_windowed(mixed[kLong], windowed);
        } else if (used[kShort]) {
            ac3_imdct_256_windowed(mixed[kShort], windowed);
        } else {
            // Nothing feeds this output in this block: only the tail of the
            // previous one sounds.
            for (float& v : windowed)
                v = 0.0f;
        }
        g_ac3_dsp.overlap_add(samples, delay, windowed);
    }
    ac3_downmix_signals(m, signals, out);
}
