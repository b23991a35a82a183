// 48 kHz -> 44.1 kHz resampling at 147:160 with a Kaiser-windowed sinc:
// filter construction, pushing into the two-half ring, filtering a half and
// flushing.
#include <algorithm>
#include <cmath>

#include "engine/audio/resample.h"
#include "engine/audio/resample_dot.h"
#include "engine/audio/resample_rows.h"
#include "engine/audio/resample_state.h"
#include "engine/engine_globals.h"

ResampleState g_resample;
ResampleSink g_resample_sink = nullptr;

ResampleSink resample_set_sink(ResampleSink sink)
{
    ResampleSink previous = g_resample_sink;
    g_resample_sink = sink;
    return previous;
}

double bessel_i0(double x)
{
    double sum = 1.0;
    double term = x / 2.0;
    int k = 1;
    while (term > 1e-10) {
        sum += term * term;
        ++k;
        term = term * x / (2.0 * k);
    }
    return sum;
}

namespace {

// Floats per phase: room for the longest phase's 2N / 147 + 1 taps behind
// up to two shifting zeros, rounded up to whole blocks of the dot product.
constexpr int32_t padded_phase_length(int32_t half_length)
{
    return (2 * half_length / 147 + 3 + kResampleDotBlock - 1) / kResampleDotBlock * kResampleDotBlock;
}

// The step of the span start from the previous output to one of this phase:
// an output's left fraction steps by +13/147 and, past 0, wraps by -1 with a
// carry into the index, which lands it on phases 134..146.
constexpr int32_t start_step(int32_t phase)
{
    return phase >= 134 ? 2 : 1;
}

// The longest row's padded phase must fit in the ring's mirror.
static_assert([] {
    for (const ResampleRow& row : kResampleRows)
        if (padded_phase_length(row.half_length) > kResampleRingMirror)
            return false;
    return true;
}());

void build_filter(ResampleFilter& filter, int mode)
{
    // Mode 5 (48 kHz kept) and anything else outside the table get the
    // empty row: the resampler is never fed then.
    const int32_t row_index = mode >= 0 && mode < 5 ? mode : 0;
    // The title decoder re-inits at every resynchronisation; the filter only
    // changes with the row.
    if (filter.row == row_index)
        return;
    filter.row = row_index;
    const ResampleRow row = kResampleRows[row_index];
    const int32_t n = row.half_length;
    filter.half_length = n;
    filter.coefficients.assign(static_cast<size_t>(n) + 1, 0.0);
    const double i0 = bessel_i0(kResampleKaiserBeta);
    const double h0 = 294.0 * row.cutoff_hz / kResampleCommonRate;
    filter.coefficients[0] = h0;
    for (int32_t i = 1; i <= n; ++i) {
        const double x = 2.0 * M_PI * row.cutoff_hz * i / kResampleCommonRate;
        const int32_t ii = i * i;     // below 2^31 for every row
        const int32_t nn = n * n;
        const double w = bessel_i0(kResampleKaiserBeta * std::sqrt(1.0 - static_cast<double>(ii) / nn)) / i0;
        filter.coefficients[i] = h0 * std::sin(x) / x * w;
    }
    // Per phase: the left fraction f gives first tap t = -N - f and the tap
    // count (2N + f - right fraction) / 147 + 1 with right fraction
    // (2N + f) mod 147; the padding taps past the count stay zero.
    filter.phase_stride = padded_phase_length(n);
    filter.phase_taps.assign(static_cast<size_t>(filter.phase_stride) * 147, 0.0f);
    filter.shifted_taps.assign(filter.phase_taps.size(), 0.0f);
    for (int phase = 0; phase < 147; ++phase) {
        const int32_t f = -phase;
        const int32_t right_fraction = ((2 * n + f) % 147 + 147) % 147;
        const int32_t count = (2 * n + f - right_fraction) / 147 + 1;
        const size_t row = static_cast<size_t>(phase) * filter.phase_stride;
        float* taps = filter.phase_taps.data() + row;
        float* shifted = filter.shifted_taps.data() + row + start_step(phase);
        for (int32_t m = 0; m < count; ++m) {
            const int32_t t = -n - f + 147 * m;
            taps[m] = shifted[m] = static_cast<float>(filter.coefficients[static_cast<size_t>(std::abs(t))]);
        }
    }
}

// Repeats ring pairs [at, at + n) after the ring's end, those of them that
// are among the mirrored first pairs.
void mirror_pairs(ResampleStream& s, int at, int n)
{
    const int mirrored = std::min(at + n, kResampleRingMirror) - at;
    if (mirrored > 0) {
        std::copy_n(s.left_ring + at, mirrored, s.left_ring + kResampleRingPairs + at);
        std::copy_n(s.right_ring + at, mirrored, s.right_ring + kResampleRingPairs + at);
    }
}

// Writes n input pairs from ring position `at` on (within one half), in one
// plain loop, so that the compiler converts several pairs at once.
void store_pairs(ResampleStream& s, int at, const int16_t* in, int n)
{
    float* left = s.left_ring + at;
    float* right = s.right_ring + at;
    for (int i = 0; i < n; ++i) {
        left[i] = in[2 * i];
        right[i] = in[2 * i + 1];
    }
    mirror_pairs(s, at, n);
}

// Computes every output whose taps all lie below `available` once another
// half has been delivered, and hands the pairs to the sink.
void resample_filter_half()
{
    ResampleFilter& filter = g_resample.filter;
    ResampleStream& s = g_resample.stream;
    std::vector<int16_t>& out = g_resample.output;
    out.clear();
    s.available += kResampleHalfPairs;
    // First the span start and phase of every output this half completes:
    // at most one per input pair, as the right edge gains one or more each.
    std::vector<int32_t>& starts = g_resample.starts;
    std::vector<int16_t>& phases = g_resample.phases;
    starts.resize(kResampleHalfPairs);
    phases.resize(kResampleHalfPairs);
    ResampleEdge left = s.left;
    ResampleEdge right = s.right;
    int count = 0;
    while (right.index < s.available && count < kResampleHalfPairs) {
        starts[static_cast<size_t>(count)] = left.index & kResampleRingMask;
        phases[static_cast<size_t>(count)] = static_cast<int16_t>(-left.fraction);
        ++count;
        // Advance by 160/147 input samples: one sample and 13/147.
        left.index += 1;
        left.fraction += 13;
        if (left.fraction > 0) {
            left.fraction -= 147;
            left.index += 1;
        }
        right.index += 1;
        right.fraction += 13;
        if (right.fraction >= 147) {
            right.fraction -= 147;
            right.index += 1;
        }
    }
    s.left = left;
    s.right = right;
    // Then phase by phase: the phase repeats every 147 outputs, and filtering
    // those together keeps their taps in the first-level cache while the
    // input streams past. Outputs go in pairs, fixed by their number in the
    // stream modulo 147 (0 with 1, ..., 144 with 145; 146 alone), so an
    // output is computed the same way however the input was pushed; a pair
    // split by the end of a half is computed alone on both sides.
    const ResampleDot2PcmFn dot2_pcm = g_resample_dsp.dot2_pcm;
    const int stride = filter.phase_stride;
    const int base = s.output_residue;
    out.resize(2 * static_cast<size_t>(count));
    const auto taps_of = [&](const std::vector<float>& table, int k) {
        return table.data() + static_cast<size_t>(phases[static_cast<size_t>(k)]) * stride;
    };
    // The pair itself: the second output's taps shifted onto the first's
    // start. A lone output takes its own taps twice and keeps one pair.
    const auto filter_outputs = [&](int k, bool paired) {
        const float* taps = taps_of(filter.phase_taps, k);
        const int32_t start = starts[static_cast<size_t>(k)];
        int16_t* pcm = out.data() + 2 * static_cast<size_t>(k);
        if (paired) {
            dot2_pcm(s.left_ring + start, s.right_ring + start, taps, taps_of(filter.shifted_taps, k + 1),
                     stride, pcm);
            return;
        }
        int16_t both[4];
        dot2_pcm(s.left_ring + start, s.right_ring + start, taps, taps, stride, both);
        pcm[0] = both[0];
        pcm[1] = both[1];
    };
    // The first output, when its partner came in the previous half.
    if (count > 0 && base % 2 == 1)
        filter_outputs(0, false);
    for (int residue = 0; residue < 147; residue += 2) {
        const int first = ((residue - base) % 147 + 147) % 147;
        const bool pairs = residue < 146;
        for (int k = first; k < count; k += 147)
            filter_outputs(k, pairs && k + 1 < count);
    }
    s.output_residue = (base + count) % 147;
    if (g_resample_sink && !out.empty())
        g_resample_sink(static_cast<int>(out.size() * 2), out.data());
}

}  // namespace

void resample_init()
{
    build_filter(g_resample.filter, g_audio_out_mode);
    g_resample.stream = ResampleStream{};
    const int32_t n = g_resample.filter.half_length;
    g_resample.stream.left = {-(n / 147), -(n % 147)};
    g_resample.stream.right = {n / 147, n % 147};
}

void resample_push(int bytes, const int16_t* data)
{
    if (!data || bytes < 4)
        return;
    ResampleStream& s = g_resample.stream;
    int remaining = bytes / 4;
    const int16_t* in = data;
    // Pieces that each end at or before a half boundary, so a push of any
    // size fills and filters one half at a time.
    while (remaining > 0) {
        const int half_end = s.fill < kResampleHalfPairs ? kResampleHalfPairs : kResampleRingPairs;
        const int take = std::min(remaining, half_end - s.fill);
        store_pairs(s, s.fill, in, take);
        in += 2 * take;
        remaining -= take;
        s.fill += take;
        if (s.fill == half_end) {
            resample_filter_half();
            s.fill &= kResampleRingMask;
        }
    }
}

// Outputs whose right edge falls past the padded half are not produced: up
// to N/147 input samples (4.6 ms with mode 4's filter) of the filtered tail
// are lost. The PCM queue is trimmed to the video right after a flush, so the
// loss is never heard.
void resample_flush()
{
    ResampleStream& s = g_resample.stream;
    const int half_end = s.fill < kResampleHalfPairs ? kResampleHalfPairs : kResampleRingPairs;
    std::fill(s.left_ring + s.fill, s.left_ring + half_end, 0.0f);
    std::fill(s.right_ring + s.fill, s.right_ring + half_end, 0.0f);
    mirror_pairs(s, s.fill, half_end - s.fill);
    resample_filter_half();
    // Continue after the padded half, so a push that comes without a new
    // resample_init still lines up with the ring.
    s.fill = half_end & kResampleRingMask;
}
