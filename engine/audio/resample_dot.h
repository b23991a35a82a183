// The resampler's hot loop: the dot product of a run of input samples of
// each channel (kept as doubles, converted once on input) with a run of
// coefficients. Four partial sums per
// channel (tap i goes to partial i mod 4, the tail after the last group of
// four to partial 0) keep the additions from waiting on each other; they are
// combined as (p0 + p1) + (p2 + p3). The plain model and the SSE2 version do
// the same operations in the same order per channel, so their results are
// identical.
#pragma once

// sums[0] = sum of left[i] * taps[i], sums[1] = sum of right[i] * taps[i],
// i = 0..count-1.
using ResampleDotFn = void (*)(const double* left, const double* right, const double* taps,
                               int count, double* sums);

void resample_dot_plain(const double* left, const double* right, const double* taps, int count,
                        double* sums);
void resample_dot_sse2(const double* left, const double* right, const double* taps, int count,
                       double* sums);

// Chosen once: the plain model, replaced by SSE2 unless the build runs
// everything on the models.
extern const ResampleDotFn resample_dot;
