#include "engine/audio/resample_dot.h"

void resample_dot_plain(const double* left, const double* right, const double* taps, int count,
                        double* sums)
{
    double l[4] = {0.0, 0.0, 0.0, 0.0};
    double r[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        for (int q = 0; q < 4; ++q) {
            l[q] += left[i + q] * taps[i + q];
            r[q] += right[i + q] * taps[i + q];
        }
    }
    for (; i < count; ++i) {
        l[0] += left[i] * taps[i];
        r[0] += right[i] * taps[i];
    }
    sums[0] = (l[0] + l[1]) + (l[2] + l[3]);
    sums[1] = (r[0] + r[1]) + (r[2] + r[3]);
}

const ResampleDotFn resample_dot = [] {
    ResampleDotFn fn = resample_dot_plain;
#if !defined(LUMADRA_SCALAR_ONLY) && defined(__SSE2__)
    fn = resample_dot_sse2;
#endif
    return fn;
}();
