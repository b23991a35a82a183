// AVX version of resample_dot2_pcm_plain, for the CPUs that have it: per output
// and channel two registers hold the partials of taps 0..7 and 8..15 of each
// block; every lane does the model's multiply then add, and the combination
// follows the model's order.
#include "engine/audio/resample_dot.h"

#include <immintrin.h>

namespace {

// The model's first two steps for one channel: e[j] = p[j] + p[8 + j] across
// the two registers, then s[k] = e[k] + e[4 + k] across the halves.
[[gnu::target("avx")]] inline __m128 fold(__m256 p0, __m256 p1)
{
    const __m256 e = _mm256_add_ps(p0, p1);
    return _mm_add_ps(_mm256_castps256_ps128(e), _mm256_extractf128_ps(e, 1));
}

}  // namespace

[[gnu::target("avx")]] void resample_dot2_pcm_avx(const float* left, const float* right,
                                                   const float* taps_a, const float* taps_b,
                                                   int count, int16_t* pcm)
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
    // The last step, (s0 + s1) + (s2 + s3), for all four sums at once: the
    // inner horizontal adds give each channel's s0 + s1 and s2 + s3, the
    // outer one adds those, in pcm order.
    const __m128 a = _mm_hadd_ps(fold(la0, la1), fold(ra0, ra1));
    const __m128 b = _mm_hadd_ps(fold(lb0, lb1), fold(rb0, rb1));
    const __m128 sums = _mm_hadd_ps(a, b);
    // resample_to_pcm lane by lane; the values are whole and in range when
    // converted, so the conversion and the saturating pack change nothing.
    const __m128 round = _mm_set1_ps(12582912.0f);
    __m128 v = _mm_sub_ps(_mm_add_ps(sums, round), round);
    v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
    const __m128i whole = _mm_cvttps_epi32(v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pcm), _mm_packs_epi32(whole, whole));
}
