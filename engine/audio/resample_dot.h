// The resampler's hot loop: the dot product of a run of stereo input pairs
// with a run of coefficients, both channels at once. The plain model and the
// SSE2 version do the same operations in the same order per channel, so
// their sums are identical.
#pragma once

#include <cstdint>

// sums[0] += sum of pairs[i][0] * taps[i], sums[1] likewise, i = 0..count-1,
// added in order of i.
using ResampleDotFn = void (*)(const int16_t (*pairs)[2], const double* taps, int count,
                               double* sums);

void resample_dot_plain(const int16_t (*pairs)[2], const double* taps, int count, double* sums);
void resample_dot_sse2(const int16_t (*pairs)[2], const double* taps, int count, double* sums);

// Chosen once: the plain model, replaced by SSE2 unless the build runs
// everything on the models.
extern const ResampleDotFn resample_dot;
