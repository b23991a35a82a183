// Parametric bit allocation (A/52 section 7.2) and the block validity test.
#include <algorithm>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_tables.h"

namespace {

using namespace ac3_tables;

// One channel's run through the model: bins [start, end).
struct ChannelAllocation {
    int start, end;
    const uint16_t* exponents;   // indexed by bin
    int fast_gain;
    int snr_offset;
    int fast_leak, slow_leak;
    bool delta;                  // apply the delta segments below
    int delta_segments;          // nseg + 1
    const uint16_t *delta_offset, *delta_length, *delta_ba;
    uint16_t* bap;               // indexed by bin
};

struct BlockParameters {
    int fscod;
    int slow_decay, fast_decay, slow_gain, db_knee, floor;
};

// ac3_log_add(a, b) as a + a table entry by the difference a - b: the
// entry folds in the choice of the larger value, so the band sums' serial
// chain is a subtraction, a load and an addition. PSD values lie in
// 0..3072 and their sums a little above, so differences outside the table
// never occur in a valid stream; they take the formula.
constexpr int kLogAddReach = 4096;

struct LogAddByDifference {
    int16_t add[2 * kLogAddReach];
};

constexpr LogAddByDifference make_log_add_by_difference()
{
    LogAddByDifference t{};
    for (int c = -kLogAddReach; c < kLogAddReach; ++c) {
        const int magnitude = c < 0 ? -c : c;
        const int address = magnitude >> 1 < 255 ? magnitude >> 1 : 255;
        t.add[c + kLogAddReach] = static_cast<int16_t>((c < 0 ? -c : 0) + kLogAdd[address]);
    }
    return t;
}

constexpr LogAddByDifference kLogAddByDifference = make_log_add_by_difference();

inline int log_add(int a, int b)
{
    const int c = a - b;
    if (c < -kLogAddReach || c >= kLogAddReach) [[unlikely]]
        return ac3_log_add(a, b);
    return a + kLogAddByDifference.add[c + kLogAddReach];
}

// The PSD of each bin: exponents 0..24 give 0..3072.
void ac3_psd(const ChannelAllocation& c, int* psd)
{
    for (int bin = c.start; bin < c.end; ++bin)
        psd[bin] = 3072 - (c.exponents[bin] << 7);
}

// The band sums of N channels over the same bins [start, end), side by
// side: each band's sum is a serial chain of log additions, and running the
// channels' chains together lets them overlap instead of waiting one
// addition at a time.
template <int N>
void ac3_band_psd(int start, int end, const int* const* psd, int* const* band_psd)
{
    int j = start;
    int k = kMaskTable[start];
    int last_bin;
    do {
        last_bin = std::min(kBandStart[k] + kBandSize[k], end);
        int sum[N];
        for (int n = 0; n < N; ++n)
            sum[n] = psd[n][j];
        for (++j; j < last_bin; ++j) {
            for (int n = 0; n < N; ++n)
                sum[n] = log_add(sum[n], psd[n][j]);
        }
        for (int n = 0; n < N; ++n)
            band_psd[n][k] = sum[n];
        ++k;
    } while (end > last_bin);
}

void ac3_excitation(const ChannelAllocation& c, const BlockParameters& p, const int* band_psd,
                    int band_start, int band_end, int* excite)
{
    int fast_leak = c.fast_leak;
    int slow_leak = c.slow_leak;
    const int fgain = c.fast_gain;
    int begin;
    if (band_start == 0) {
        // Full-bandwidth and LFE channels: the low bands carry the
        // low-frequency compensation. The LFE ends at band 7, so its band 6
        // has no successor to compare with.
        const bool lfe = band_end == 7;
        int lowcomp = 0;
        lowcomp = ac3_calc_lowcomp(lowcomp, band_psd[0], band_psd[1], 0);
        excite[0] = band_psd[0] - fgain - lowcomp;
        lowcomp = ac3_calc_lowcomp(lowcomp, band_psd[1], band_psd[2], 1);
        excite[1] = band_psd[1] - fgain - lowcomp;
        begin = 7;
        for (int bin = 2; bin < 7; ++bin) {
            if (!lfe || bin != 6)
                lowcomp = ac3_calc_lowcomp(lowcomp, band_psd[bin], band_psd[bin + 1], bin);
            fast_leak = band_psd[bin] - fgain;
            slow_leak = band_psd[bin] - p.slow_gain;
            excite[bin] = fast_leak - lowcomp;
            if ((!lfe || bin != 6) && band_psd[bin] <= band_psd[bin + 1]) {
                begin = bin + 1;
                break;
            }
        }
        const int low_end = std::min(band_end, 22);
        for (int bin = begin; bin < low_end; ++bin) {
            if (!lfe || bin != 6)
                lowcomp = ac3_calc_lowcomp(lowcomp, band_psd[bin], band_psd[bin + 1], bin);
            fast_leak = std::max(fast_leak - p.fast_decay, band_psd[bin] - fgain);
            slow_leak = std::max(slow_leak - p.slow_decay, band_psd[bin] - p.slow_gain);
            excite[bin] = std::max(fast_leak - lowcomp, slow_leak);
        }
        begin = 22;
    } else {
        begin = band_start;
    }
    for (int bin = begin; bin < band_end; ++bin) {
        fast_leak = std::max(fast_leak - p.fast_decay, band_psd[bin] - fgain);
        slow_leak = std::max(slow_leak - p.slow_decay, band_psd[bin] - p.slow_gain);
        excite[bin] = std::max(fast_leak, slow_leak);
    }
}

void ac3_mask_curve(const ChannelAllocation& c, const BlockParameters& p, const int* band_psd,
                    int band_start, int band_end, int* excite, int* mask)
{
    for (int band = band_start; band < band_end; ++band) {
        if (band_psd[band] < p.db_knee)
            excite[band] += (p.db_knee - band_psd[band]) >> 2;
        mask[band] = std::max(excite[band], static_cast<int>(kHearingThreshold[p.fscod][band]));
    }
    if (!c.delta)
        return;
    int band = 0;
    for (int seg = 0; seg < c.delta_segments; ++seg) {
        band += c.delta_offset[seg];
        int ba = c.delta_ba[seg];
        int delta = ba >= 4 ? (ba - 3) * 128 : (ba - 4) * 128;
        for (int k = 0; k < c.delta_length[seg]; ++k, ++band) {
            // Offsets and lengths can reach band 368; past band 49 there is
            // nothing to adjust, and the frame is taken as corrupt.
            if (band > 49) {
                g_ac3.frame.error = 1;
                return;
            }
            // Bands outside the channel's range have no mask and no bins.
            if (band >= band_start && band < band_end)
                mask[band] += delta;
        }
    }
}

// The pointers of the channel's bins through the table's routine, from
// the masking curve widened to the bins of each band.
void ac3_compute_bap(const ChannelAllocation& c, const BlockParameters& p, const int* psd,
                     int* mask)
{
    int i = c.start;
    int j = kMaskTable[c.start];
    int last_bin;
    int bin_mask[256];
    do {
        last_bin = std::min(kBandStart[j] + kBandSize[j], c.end);
        int m = mask[j] - c.snr_offset - p.floor;
        if (m < 0)
            m = 0;
        m = (m & 0x1FE0) + p.floor;
        for (; i < last_bin; ++i)
            bin_mask[i] = m;
        ++j;
    } while (c.end > last_bin);
    g_ac3_dsp.bap_from_psd(psd + c.start, bin_mask + c.start, c.end - c.start, c.bap + c.start);
}

// A channel's working values between the steps of the model.
struct ChannelWork {
    int psd[256];
    int band_psd[50] = {};   // the low-band loops look one band ahead
};

// The band sums of `count` channels over the same bins, up to four chains
// side by side (five or six split in two nearly equal groups).
void band_psd_group(int start, int end, ChannelWork* const* work, int count)
{
    while (count > 0) {
        const int n = count <= 4 ? count : (count + 1) / 2;
        const int* psd[4];
        int* band_psd[4];
        for (int i = 0; i < n; ++i) {
            psd[i] = work[i]->psd;
            band_psd[i] = work[i]->band_psd;
        }
        switch (n) {
        case 1:
            ac3_band_psd<1>(start, end, psd, band_psd);
            break;
        case 2:
            ac3_band_psd<2>(start, end, psd, band_psd);
            break;
        case 3:
            ac3_band_psd<3>(start, end, psd, band_psd);
            break;
        default:
            ac3_band_psd<4>(start, end, psd, band_psd);
            break;
        }
        work += n;
        count -= n;
    }
}

// The model for `count` channels (at most 7); channels over the same bins
// (the coupled full-bandwidth channels, usually) have their band sums
// formed together.
void allocate_channels(const ChannelAllocation* channels, int count, const BlockParameters& p)
{
    ChannelWork work[7];
    bool grouped[7] = {};
    for (int i = 0; i < count; ++i) {
        const ChannelAllocation& c = channels[i];
        if (c.end <= c.start) {
            grouped[i] = true;   // nothing to allocate
            continue;
        }
        ac3_psd(c, work[i].psd);
    }
    for (int i = 0; i < count; ++i) {
        if (grouped[i])
            continue;
        ChannelWork* group[7];
        int members = 0;
        for (int j = i; j < count; ++j) {
            if (!grouped[j] && channels[j].start == channels[i].start &&
                channels[j].end == channels[i].end) {
                group[members++] = &work[j];
                grouped[j] = true;
            }
        }
        band_psd_group(channels[i].start, channels[i].end, group, members);
    }
    for (int i = 0; i < count; ++i) {
        const ChannelAllocation& c = channels[i];
        if (c.end <= c.start)
            continue;
        int excite[50];
        int mask[50] = {};
        const int band_start = kMaskTable[c.start];
        const int band_end = kMaskTable[c.end - 1] + 1;
        ac3_excitation(c, p, work[i].band_psd, band_start, band_end, excite);
        ac3_mask_curve(c, p, work[i].band_psd, band_start, band_end, excite, mask);
        ac3_compute_bap(c, p, work[i].psd, mask);
    }
}

int snr_offset(int csnroffst, int fsnroffst)
{
    return ((csnroffst - 15) * 16 + fsnroffst) * 4;
}

}  // namespace

int ac3_log_add(int a, int b)
{
    int c = a - b;
    int address = std::min(std::abs(c) >> 1, 255);
    return c >= 0 ? a + kLogAdd[address] : b + kLogAdd[address];
}

int ac3_calc_lowcomp(int lowcomp, int band_psd, int next_band_psd, int band)
{
    if (band < 7) {
        if (band_psd + 256 == next_band_psd)
            lowcomp = 384;
        else if (band_psd > next_band_psd)
            lowcomp = std::max(0, lowcomp - 64);
    } else if (band < 20) {
        if (band_psd + 256 == next_band_psd)
            lowcomp = 320;
        else if (band_psd > next_band_psd)
            lowcomp = std::max(0, lowcomp - 64);
    } else {
        lowcomp = std::max(0, lowcomp - 128);
    }
    return lowcomp;
}

void ac3_bit_allocate(int fscod, const _AC3_BSI* bsi, _AC3_AUDBLK* b)
{
    const int nfchans = bsi->nfchans;
    bool changed = b->baie || b->snroffste || b->deltbaie ||
                   (b->cplinu && b->cplexpstr) || (bsi->lfeon && b->lfeexpstr);
    for (int ch = 0; ch < nfchans; ++ch)
        changed = changed || b->chexpstr[ch];
    if (!changed)
        return;   // nothing the model reads has changed: the baps stand

    // All offsets of this block 0: nothing is coded but zero mantissas.
    bool all_zero = b->csnroffst == 0 && (!b->cplinu || b->cplfsnroffst == 0) &&
                    (!bsi->lfeon || b->lfefsnroffst == 0);
    for (int ch = 0; ch < nfchans; ++ch)
        all_zero = all_zero && b->fsnroffst[ch] == 0;
    if (all_zero) {
        for (auto& row : b->fbw_bap)
            std::fill(std::begin(row), std::end(row), 0);
        std::fill(std::begin(b->cpl_bap), std::end(b->cpl_bap), 0);
        std::fill(std::begin(b->lfe_bap), std::end(b->lfe_bap), 0);
        return;
    }

    const BlockParameters p{fscod,
                            kSlowDecay[b->sdcycod],
                            kFastDecay[b->fdcycod],
                            kSlowGain[b->sgaincod],
                            kDbPerBit[b->dbpbcod],
                            kFloor[b->floorcod]};
    // A channel's pointers depend only on its exponents and the block-wide
    // parameters, so a channel whose exponents were reused keeps its
    // pointers unless a parameter changed (the result is the same as
    // recomputing it). Block 0 recomputes all, since it may end a delta
    // allocation without sending parameters.
    const bool parameters = b->baie || b->snroffste || b->deltbaie || g_ac3.frame.block == 0 ||
                            fscod != g_ac3.stream.allocated_fscod;
    g_ac3.stream.allocated_fscod = fscod;
    ChannelAllocation channels[7];
    int count = 0;
    for (int ch = 0; ch < nfchans; ++ch) {
        if (!parameters && !b->chexpstr[ch])
            continue;
        channels[count++] = ChannelAllocation{0, b->endmant[ch], b->fbw_exp[ch], kFastGain[b->fgaincod[ch]],
                            snr_offset(b->csnroffst, b->fsnroffst[ch]), 0, 0,
                            b->deltbae[ch] == 0 || b->deltbae[ch] == 1, b->deltnseg[ch] + 1,
                            b->deltoffst[ch], b->deltlen[ch], b->deltba[ch], b->fbw_bap[ch]};
    }
    if (b->cplinu && (parameters || b->cplexpstr)) {
        channels[count++] = ChannelAllocation{b->cplstrtmant, b->cplendmant, b->cpl_exp,
                            kFastGain[b->cplfgaincod], snr_offset(b->csnroffst, b->cplfsnroffst),
                            b->cplfleak * 256 + 768, b->cplsleak * 256 + 768,
                            b->cpldeltbae == 0 || b->cpldeltbae == 1, b->cpldeltnseg + 1,
                            b->cpldeltoffst, b->cpldeltlen, b->cpldeltba, b->cpl_bap};
    }
    if (bsi->lfeon && (parameters || b->lfeexpstr)) {
        channels[count++] = ChannelAllocation{0, 7, b->lfe_exp, kFastGain[b->lfefgaincod],
                            snr_offset(b->csnroffst, b->lfefsnroffst), 0, 0,
                            false, 0, nullptr, nullptr, nullptr, b->lfe_bap};
    }
    allocate_channels(channels, count, p);
}

void ac3_sanity_check(const _AC3_SYNCINFO*, const _AC3_BSI* bsi, const _AC3_AUDBLK* b)
{
    bool bad = false;
    for (int ch = 0; ch < 5; ++ch) {
        for (int bin = 253; bin < 256; ++bin)
            bad = bad || b->fbw_exp[ch][bin] || b->fbw_bap[ch][bin];
    }
    for (int bin = 253; bin < 256; ++bin)
        bad = bad || b->cpl_exp[bin] || b->cpl_bap[bin] || b->cplmant[bin];
    for (int ch = 0; ch < bsi->nfchans; ++ch)
        bad = bad || (!b->chincpl[ch] && b->chbwcod[ch] > 60);
    if (bad)
        g_ac3.frame.error = 1;
}
