// The resampler's hot loop: dot products of a run of input samples of each
// channel (kept as floats, converted once on input) with runs of
// coefficients, in single precision. Sixteen partial sums per channel (tap i
// goes to partial i mod 16) keep the additions from waiting on each other;
// they are combined as e[j] = p[j] + p[8 + j] for j = 0..7, s[k] = e[k] +
// e[4 + k] for k = 0..3, and (s[0] + s[1]) + (s[2] + s[3]): the order in which
// registers of four and of eight lanes fold naturally. The plain model and
// the SIMD versions do the same operations in the same order per channel, so
// their results are identical.
//
// Two outputs are filtered in one pass over the same samples (the second
// output's taps shifted by the zeros in front of them), so every sample
// loaded serves both: loads, not arithmetic, bound this loop.
//
// Why single precision is enough: every sample is an integer of at most
// 2^15 and is exact as a float; a partial sum collects at most 28 products
// (448 taps of mode 4 / 16) and four more additions combine it, so a
// channel's sum is off by at most about 33 * 2^-24 * 2^15 * sum |h|, plus
// 2^-24 * 2^15 * sum |h| for the coefficients' own rounding. The sum of |h|
// over one phase's taps is at most 3.0 (mode 4; 2.0 and 2.6 for modes 1 and
// 2), so the error stays below 0.2 of a unit: the rounded output is at most
// one unit from an exact evaluation.
#pragma once

#include <cstdint>

// Tap runs are padded with zero coefficients to a multiple of this.
inline constexpr int kResampleDotBlock = 16;

// The model: sums[0] = sum of left[i] * taps[i], sums[1] = sum of right[i] *
// taps[i], i = 0..count-1; count is a multiple of kResampleDotBlock.
void resample_dot_plain(const float* left, const float* right, const float* taps, int count,
                        float* sums);

// sums[0..1] as resample_dot_plain with taps_a, sums[2..3] with taps_b.
void resample_dot2_plain(const float* left, const float* right, const float* taps_a,
                         const float* taps_b, int count, float* sums);

// A sum as an output sample: rounded to nearest, ties to even, and
// saturated. No library call: a sum stays below 2^17 in magnitude (2^15
// times a phase's sum of |h|, at most 3.0), and for magnitudes below 2^22
// adding and removing 1.5 * 2^23 leaves exactly the value nearbyint gives.
inline int16_t resample_to_pcm(float sum)
{
    constexpr float kRound = 12582912.0f;  // 1.5 * 2^23
    const float rounded = (sum + kRound) - kRound;
    return static_cast<int16_t>(rounded < -32768.0f ? -32768.0f : rounded > 32767.0f ? 32767.0f : rounded);
}

// Two output pairs in one pass: pcm[0..3] = the four sums of
// resample_dot2_plain, each through resample_to_pcm (left and right with
// taps_a, then left and right with taps_b).
using ResampleDot2PcmFn = void (*)(const float* left, const float* right, const float* taps_a,
                                   const float* taps_b, int count, int16_t* pcm);

void resample_dot2_pcm_plain(const float* left, const float* right, const float* taps_a,
                             const float* taps_b, int count, int16_t* pcm);
void resample_dot2_pcm_sse2(const float* left, const float* right, const float* taps_a,
                            const float* taps_b, int count, int16_t* pcm);
void resample_dot2_pcm_avx(const float* left, const float* right, const float* taps_a,
                           const float* taps_b, int count, int16_t* pcm);

// The resampler's SIMD table (see engine/cpu/cpu.h): the plain model,
// overridden by SSE2 and by AVX as the CPU flags allow.
struct ResampleDsp {
    ResampleDot2PcmFn dot2_pcm;
};
void resample_dsp_fill(ResampleDsp* dsp, uint32_t cpu_flags);
extern ResampleDsp g_resample_dsp;
