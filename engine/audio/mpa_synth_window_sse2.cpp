// SSE2 version of mpa_synth_window_plain: four output samples per register,
// each lane doing the model's multiplies and adds in its order; cvtps2dq
// rounds to nearest even (the default rounding mode) and packssdw clips.
// The sums cannot reach 2^31, where the two would part (each matrixed value
// is below 2^22 and the 16 window weights of a sample add up to less than 4).
#include "engine/audio/mpa_synth_window.h"

#include <emmintrin.h>

namespace {

// The 32 samples of one channel, rounded and clipped, in four registers of
// eight.
void window_channel(const float (*ring)[64], int offset, __m128i* pcm)
{
    __m128 sum[8];
    for (__m128& s : sum)
        s = _mm_setzero_ps();
    for (int i = 0; i < 8; ++i) {
        const float* newer = ring[(offset + 2 * i) & 15];
        const float* older = ring[(offset + 2 * i + 1) & 15] + 32;
        const float* d = kMpaWindowFloat.data() + 64 * i;
#pragma GCC unroll 8
        for (int q = 0; q < 8; ++q) {
            const __m128 a = _mm_mul_ps(_mm_load_ps(d + 4 * q), _mm_load_ps(newer + 4 * q));
            const __m128 b = _mm_mul_ps(_mm_load_ps(d + 32 + 4 * q), _mm_load_ps(older + 4 * q));
            sum[q] = _mm_add_ps(sum[q], _mm_add_ps(a, b));
        }
    }
    for (int q = 0; q < 4; ++q)
        pcm[q] = _mm_packs_epi32(_mm_cvtps_epi32(sum[2 * q]), _mm_cvtps_epi32(sum[2 * q + 1]));
}

}  // namespace

void mpa_synth_window_sse2(const float (*rings)[16][64], int offset, int channels, int16_t* out)
{
    __m128i left[4], right[4];
    window_channel(rings[0], offset, left);
    if (channels == 2)
        window_channel(rings[1], offset, right);
    const __m128i* second = channels == 2 ? right : left;
    auto* store = reinterpret_cast<__m128i*>(out);
    for (int q = 0; q < 4; ++q) {
        _mm_storeu_si128(store + 2 * q, _mm_unpacklo_epi16(left[q], second[q]));
        _mm_storeu_si128(store + 2 * q + 1, _mm_unpackhi_epi16(left[q], second[q]));
    }
}
