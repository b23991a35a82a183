#include "engine/audio/resample_dot.h"

namespace {

// The combination of one channel's partials, in the order the header gives.
float combine(const float* p)
{
    float e[8];
    for (int j = 0; j < 8; ++j)
        e[j] = p[j] + p[8 + j];
    float s[4];
    for (int k = 0; k < 4; ++k)
        s[k] = e[k] + e[4 + k];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

}  // namespace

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
    sums[0] = combine(l);
    sums[1] = combine(r);
}

void resample_dot2_plain(const float* left, const float* right, const float* taps_a,
                         const float* taps_b, int count, float* sums)
{
    resample_dot_plain(left, right, taps_a, count, sums);
    resample_dot_plain(left, right, taps_b, count, sums + 2);
}

const ResampleDot2Fn resample_dot2 = [] {
    ResampleDot2Fn fn = resample_dot2_plain;
#if !defined(LUMADRA_SCALAR_ONLY) && defined(__SSE2__)
    fn = resample_dot2_sse2;
#endif
#if !defined(LUMADRA_SCALAR_ONLY) && defined(__x86_64__)
    // This runs among the static initialisers, possibly before the CPU
    // model is filled in: fill it first.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx"))
        fn = resample_dot2_avx;
#endif
    return fn;
}();
