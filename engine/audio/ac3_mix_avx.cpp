// AVX versions of the mixing steps around the transform: the surround
// low-pass, the mix of a channel's coefficients into an output signal's and
// the overlap-add. Each lane does its model's operations in the model's
// order (multiplies and adds apart, no fused forms), so the results are
// identical.
#include <immintrin.h>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_low_pass.h"

using namespace ac3_low_pass;

[[gnu::target("avx")]] void ac3_low_pass_avx(const float* feed, Ac3LowPassState* state, double* y)
{
    // As the model: the inputs after the state's two, the filtered inputs
    // u after three zeros, each output's part of its own step, then the
    // recursion, which waits for the step before and stays scalar.
    alignas(32) double x[260], u[264];
    x[0] = state->x2;
    x[1] = state->x1;
    for (int n = 0; n < 256; n += 4)
        _mm256_storeu_pd(x + n + 2, _mm256_cvtps_pd(_mm_loadu_ps(feed + n)));
    u[0] = u[1] = u[2] = 0.0;
    const __m256d b0 = _mm256_set1_pd(kB0), two = _mm256_set1_pd(2.0);
    for (int n = 0; n < 256; n += 4) {
        const __m256d x0 = _mm256_loadu_pd(x + n), x1 = _mm256_loadu_pd(x + n + 1);
        const __m256d x2 = _mm256_loadu_pd(x + n + 2);
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(x2, _mm256_mul_pd(two, x1)), x0);
        _mm256_storeu_pd(u + n + 3, _mm256_mul_pd(b0, sum));
    }
    const __m256d h1 = _mm256_loadu_pd(kLowPass.h1), h2 = _mm256_loadu_pd(kLowPass.h2);
    const __m256d h3 = _mm256_loadu_pd(kLowPass.h3);
    alignas(32) double part[256];
    for (int n = 0; n < 256; n += 4) {
        const __m256d v0 = _mm256_loadu_pd(u + n), v1 = _mm256_loadu_pd(u + n + 1);
        const __m256d v2 = _mm256_loadu_pd(u + n + 2), v3 = _mm256_loadu_pd(u + n + 3);
        const __m256d near = _mm256_add_pd(v3, _mm256_mul_pd(h1, v2));
        const __m256d far = _mm256_add_pd(_mm256_mul_pd(h2, v1), _mm256_mul_pd(h3, v0));
        _mm256_store_pd(part + n, _mm256_add_pd(near, far));
    }
    finish_block(part, x[256], x[257], *state, y);
}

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
