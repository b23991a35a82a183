#include "engine/audio/resample_dot.h"

void resample_dot_plain(const int16_t (*pairs)[2], const double* taps, int count, double* sums)
{
    double left = sums[0];
    double right = sums[1];
    for (int i = 0; i < count; ++i) {
        left += pairs[i][0] * taps[i];
        right += pairs[i][1] * taps[i];
    }
    sums[0] = left;
    sums[1] = right;
}

const ResampleDotFn resample_dot = [] {
    ResampleDotFn fn = resample_dot_plain;
#if !defined(LUMADRA_SCALAR_ONLY) && defined(__SSE2__)
    fn = resample_dot_sse2;
#endif
    return fn;
}();
