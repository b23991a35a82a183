// SSE2 version of resample_dot_plain: per channel four registers hold the
// partials of taps i..i+3, i+4..i+7, i+8..i+11 and i+12..i+15; every lane
// does the model's multiply then add, and the combination follows the
// model's order.
#include "engine/audio/resample_dot.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// (s[0] + s[1]) + (s[2] + s[3]) of the lanes s of a register.
inline float lane_sum(__m128 s)
{
    const __m128 odd = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 1, 1));  // s1, s1, s3, s3
    const __m128 halves = _mm_add_ps(s, odd);                          // s0 + s1, _, s2 + s3, _
    const __m128 high = _mm_movehl_ps(halves, halves);                 // s2 + s3
    return _mm_cvtss_f32(_mm_add_ss(halves, high));
}

}  // namespace

void resample_dot_sse2(const float* left, const float* right, const float* taps, int count,
                       float* sums)
{
    __m128 l0 = _mm_setzero_ps(), l1 = _mm_setzero_ps(), l2 = _mm_setzero_ps(), l3 = _mm_setzero_ps();
    __m128 r0 = _mm_setzero_ps(), r1 = _mm_setzero_ps(), r2 = _mm_setzero_ps(), r3 = _mm_setzero_ps();
    for (int i = 0; i < count; i += kResampleDotBlock) {
        const __m128 t0 = _mm_loadu_ps(taps + i);
        const __m128 t1 = _mm_loadu_ps(taps + i + 4);
        const __m128 t2 = _mm_loadu_ps(taps + i + 8);
        const __m128 t3 = _mm_loadu_ps(taps + i + 12);
        l0 = _mm_add_ps(l0, _mm_mul_ps(_mm_loadu_ps(left + i), t0));
        l1 = _mm_add_ps(l1, _mm_mul_ps(_mm_loadu_ps(left + i + 4), t1));
        l2 = _mm_add_ps(l2, _mm_mul_ps(_mm_loadu_ps(left + i + 8), t2));
        l3 = _mm_add_ps(l3, _mm_mul_ps(_mm_loadu_ps(left + i + 12), t3));
        r0 = _mm_add_ps(r0, _mm_mul_ps(_mm_loadu_ps(right + i), t0));
        r1 = _mm_add_ps(r1, _mm_mul_ps(_mm_loadu_ps(right + i + 4), t1));
        r2 = _mm_add_ps(r2, _mm_mul_ps(_mm_loadu_ps(right + i + 8), t2));
        r3 = _mm_add_ps(r3, _mm_mul_ps(_mm_loadu_ps(right + i + 12), t3));
    }
    sums[0] = lane_sum(_mm_add_ps(_mm_add_ps(l0, l1), _mm_add_ps(l2, l3)));
    sums[1] = lane_sum(_mm_add_ps(_mm_add_ps(r0, r1), _mm_add_ps(r2, r3)));
}
#else
void resample_dot_sse2(const float* left, const float* right, const float* taps, int count,
                       float* sums)
{
    resample_dot_plain(left, right, taps, count, sums);
}
#endif
