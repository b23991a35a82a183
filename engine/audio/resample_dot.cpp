#include "engine/audio/resample_dot.h"

void resample_dot_plain(const float* left, const float* right, const float* taps, int count,
                        float* sums)
{
    float l[kResampleDotBlock] = {};
    float r[kResampleDotBlock] = {};
    for (int i = 0; i < count; i += kResampleDotBlock) {
        for (int q = 0; q < kResampleDotBlock; ++q) {
            l[q] += left[i + q] * taps[i + q];
            r[q] += right[i + q] * taps[i + q];
        }
    }
    float ls[4], rs[4];
    for (int k = 0; k < 4; ++k) {
        ls[k] = (l[k] + l[4 + k]) + (l[8 + k] + l[12 + k]);
        rs[k] = (r[k] + r[4 + k]) + (r[8 + k] + r[12 + k]);
    }
    sums[0] = (ls[0] + ls[1]) + (ls[2] + ls[3]);
    sums[1] = (rs[0] + rs[1]) + (rs[2] + rs[3]);
}

const ResampleDotFn resample_dot = [] {
    ResampleDotFn fn = resample_dot_plain;
#if !defined(LUMADRA_SCALAR_ONLY) && defined(__SSE2__)
    fn = resample_dot_sse2;
#endif
    return fn;
}();
