// AVX versions of the mixing steps around the transform: the mix of a channel's coefficients into an output signal's and
// the overlap-add. Each lane does its model's operations in the model's
// order (multiplies and adds apart, no fused forms), so the results are
// identical.
#include <immintrin.h>

#include "engine/audio/ac3_dsp.h"

[[gnu::target("avx")]] void ac3_mix_avx(float* mixed, const float* c, float w, int end, bool first)
{
    const __m256 weight = _mm256_set1_ps(w);
    const int whole = end & ~7;
    int bin = 0;
    if (first) {
        for (; bin < whole; bin += 8)
            _mm256_storeu_ps(mixed + bin, _mm256_mul_ps(weight, _mm256_loadu_ps(c + bin)));
        for (; bin < end; ++bin)
            mixed[bin] = w * c[bin];
        for (; bin < 256; ++bin)
            mixed[bin] = 0.0f;
    } else {
        for (; bin < whole; bin += 8) {
            const __m256 sum = _mm256_add_ps(_mm256_loadu_ps(mixed + bin),
                                             _mm256_mul_ps(weight, _mm256_loadu_ps(c + bin)));
            _mm256_storeu_ps(mixed + bin, sum);
        }
        for (; bin < end; ++bin)
            mixed[bin] += w * c[bin];
    }
}

[[gnu::target("avx")]] void ac3_overlap_add_avx(float* samples, float* delay, const float* windowed)
{
    const __m256 two = _mm256_set1_ps(2.0f);
    for (int n = 0; n < 256; n += 8) {
        const __m256 sum = _mm256_add_ps(_mm256_loadu_ps(windowed + n), _mm256_loadu_ps(delay + n));
        _mm256_storeu_ps(samples + n, _mm256_mul_ps(two, sum));
        _mm256_storeu_ps(delay + n, _mm256_loadu_ps(windowed + 256 + n));
    }
}
