// The resampler's hot loop: the dot product of a run of input samples of
// each channel (kept as floats, converted once on input) with a run of
// coefficients, in single precision. Sixteen partial sums per channel (tap i
// goes to partial i mod 16) keep the additions from waiting on each other;
// they are combined lane-wise as (p[k] + p[4 + k]) + (p[8 + k] + p[12 + k])
// into s[0..3], then as (s[0] + s[1]) + (s[2] + s[3]). The plain model and
// the SSE2 version do the same operations in the same order per channel, so
// their results are identical.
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

// Tap runs are padded with zero coefficients to a multiple of this.
inline constexpr int kResampleDotBlock = 16;

// sums[0] = sum of left[i] * taps[i], sums[1] = sum of right[i] * taps[i],
// i = 0..count-1; count is a multiple of kResampleDotBlock.
using ResampleDotFn = void (*)(const float* left, const float* right, const float* taps,
                               int count, float* sums);

void resample_dot_plain(const float* left, const float* right, const float* taps, int count,
                        float* sums);
void resample_dot_sse2(const float* left, const float* right, const float* taps, int count,
                       float* sums);

// Chosen once: the plain model, replaced by SSE2 unless the build runs
// everything on the models.
extern const ResampleDotFn resample_dot;
