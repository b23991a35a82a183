// SSE2 version of resample_dot2_pcm_plain: one channel at a time, register m of
// an output holding the partials of taps 4m..4m+3 of each block; every lane
// does the model's multiply then add, and the combination follows the
// model's order.
#include "engine/audio/resample_dot.h"

#include <emmintrin.h>

namespace {

// The model's combination of one channel's partials.
inline float combine(__m128 p0, __m128 p1, __m128 p2, __m128 p3)
{
    const __m128 s = _mm_add_ps(_mm_add_ps(p0, p2), _mm_add_ps(p1, p3));  // e[k] + e[4 + k]
    const __m128 odd = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 1, 1));      // s1, s1, s3, s3
    const __m128 halves = _mm_add_ps(s, odd);                              // s0 + s1, _, s2 + s3, _
    return _mm_cvtss_f32(_mm_add_ss(halves, _mm_movehl_ps(halves, halves)));
}

// One channel against both tap runs: out[0] with taps_a, out[1] with taps_b.
void channel_dot2(const float* x, const float* taps_a, const float* taps_b, int count, float* out)
{
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    __m128 b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    for (int i = 0; i < count; i += kResampleDotBlock) {
        __m128 x0 = _mm_loadu_ps(x + i);
        __m128 x1 = _mm_loadu_ps(x + i + 4);
        __m128 x2 = _mm_loadu_ps(x + i + 8);
        __m128 x3 = _mm_loadu_ps(x + i + 12);
        // Keeps the samples in registers: the compiler would otherwise fold
        // each load into both multiplies and load every sample twice.
        asm("" : "+x"(x0), "+x"(x1), "+x"(x2), "+x"(x3));
        a0 = _mm_add_ps(a0, _mm_mul_ps(x0, _mm_loadu_ps(taps_a + i)));
        a1 = _mm_add_ps(a1, _mm_mul_ps(x1, _mm_loadu_ps(taps_a + i + 4)));
        a2 = _mm_add_ps(a2, _mm_mul_ps(x2, _mm_loadu_ps(taps_a + i + 8)));
        a3 = _mm_add_ps(a3, _mm_mul_ps(x3, _mm_loadu_ps(taps_a + i + 12)));
        b0 = _mm_add_ps(b0, _mm_mul_ps(x0, _mm_loadu_ps(taps_b + i)));
        b1 = _mm_add_ps(b1, _mm_mul_ps(x1, _mm_loadu_ps(taps_b + i + 4)));
        b2 = _mm_add_ps(b2, _mm_mul_ps(x2, _mm_loadu_ps(taps_b + i + 8)));
        b3 = _mm_add_ps(b3, _mm_mul_ps(x3, _mm_loadu_ps(taps_b + i + 12)));
    }
    out[0] = combine(a0, a1, a2, a3);
    out[1] = combine(b0, b1, b2, b3);
}

}  // namespace

void resample_dot2_pcm_sse2(const float* left, const float* right, const float* taps_a,
                            const float* taps_b, int count, int16_t* pcm)
{
    float l[2], r[2];
    channel_dot2(left, taps_a, taps_b, count, l);
    channel_dot2(right, taps_a, taps_b, count, r);
    pcm[0] = resample_to_pcm(l[0]);
    pcm[1] = resample_to_pcm(r[0]);
    pcm[2] = resample_to_pcm(l[1]);
    pcm[3] = resample_to_pcm(r[1]);
}
