// AVX version of resample_dot2_plain, for the CPUs that have it: per output
// and channel two registers hold the partials of taps 0..7 and 8..15 of each
// block; every lane does the model's multiply then add, and the combination
// follows the model's order.
#include "engine/audio/resample_dot.h"

#include <immintrin.h>

namespace {

// The model's combination of one channel's partials.
[[gnu::target("avx")]] inline float combine(__m256 p0, __m256 p1)
{
    const __m256 e = _mm256_add_ps(p0, p1);
    const __m128 s = _mm_add_ps(_mm256_castps256_ps128(e), _mm256_extractf128_ps(e, 1));
    const __m128 odd = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 1, 1));  // s1, s1, s3, s3
    const __m128 halves = _mm_add_ps(s, odd);                          // s0 + s1, _, s2 + s3, _
    return _mm_cvtss_f32(_mm_add_ss(halves, _mm_movehl_ps(halves, halves)));
}

}  // namespace

[[gnu::target("avx")]] void resample_dot2_avx(const float* left, const float* right,
                                               const float* taps_a, const float* taps_b,
                                               int count, float* sums)
{
    __m256 la0 = _mm256_setzero_ps(), la1 = la0, ra0 = la0, ra1 = la0;
    __m256 lb0 = la0, lb1 = la0, rb0 = la0, rb1 = la0;
    for (int i = 0; i < count; i += kResampleDotBlock) {
        __m256 l0 = _mm256_loadu_ps(left + i);
        __m256 l1 = _mm256_loadu_ps(left + i + 8);
        __m256 r0 = _mm256_loadu_ps(right + i);
        __m256 r1 = _mm256_loadu_ps(right + i + 8);
        __m256 a0 = _mm256_loadu_ps(taps_a + i);
        __m256 a1 = _mm256_loadu_ps(taps_a + i + 8);
        __m256 b0 = _mm256_loadu_ps(taps_b + i);
        __m256 b1 = _mm256_loadu_ps(taps_b + i + 8);
        // Keeps samples and taps in registers: the compiler would otherwise
        // fold each load into both of its multiplies and load it twice.
        asm("" : "+x"(l0), "+x"(l1), "+x"(r0), "+x"(r1));
        asm("" : "+x"(a0), "+x"(a1), "+x"(b0), "+x"(b1));
        la0 = _mm256_add_ps(la0, _mm256_mul_ps(l0, a0));
        la1 = _mm256_add_ps(la1, _mm256_mul_ps(l1, a1));
        ra0 = _mm256_add_ps(ra0, _mm256_mul_ps(r0, a0));
        ra1 = _mm256_add_ps(ra1, _mm256_mul_ps(r1, a1));
        lb0 = _mm256_add_ps(lb0, _mm256_mul_ps(l0, b0));
        lb1 = _mm256_add_ps(lb1, _mm256_mul_ps(l1, b1));
        rb0 = _mm256_add_ps(rb0, _mm256_mul_ps(r0, b0));
        rb1 = _mm256_add_ps(rb1, _mm256_mul_ps(r1, b1));
    }
    sums[0] = combine(la0, la1);
    sums[1] = combine(ra0, ra1);
    sums[2] = combine(lb0, lb1);
    sums[3] = combine(rb0, rb1);
}
