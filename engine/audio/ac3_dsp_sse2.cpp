// SSE2 versions of the AC-3 table's routines.
#include <emmintrin.h>

#include "engine/audio/ac3_dsp.h"

namespace {

// Two values: not-a-number masked to 0, clamped in double as the model
// does, converted with the current rounding mode (to nearest, ties to even,
// as the model's add-and-remove of 1.5 x 2^52); in the low 64 bits.
inline __m128i to_int32(__m128d v)
{
    v = _mm_and_pd(v, _mm_cmpord_pd(v, v));
    v = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-32768.0)), _mm_set1_pd(32767.0));
    return _mm_cvtpd_epi32(v);
}

// Four values (two pairs) packed with saturation and stored as 16 bits.
inline void store4(int16_t* out, __m128d first, __m128d second)
{
    const __m128i both = _mm_unpacklo_epi64(to_int32(first), to_int32(second));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(both, both));
}

}  // namespace

void ac3_to_pcm_sse2(const double* values, int16_t* out, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        store4(out + i, _mm_loadu_pd(values + i), _mm_loadu_pd(values + i + 2));
    for (; i < count; i += 2) {
        const __m128i a = to_int32(_mm_loadu_pd(values + i));
        const int32_t pair = _mm_cvtsi128_si32(_mm_packs_epi32(a, a));
        __builtin_memcpy(out + i, &pair, 4);
    }
}

// Two samples a step: each side widened to double and mixed in the model's
// order, then interleaved left, right.
void ac3_signals_to_pcm_sse2(const float* left, const float* right, const double* y, double k,
                             double g, int16_t* out)
{
    const __m128d gain = _mm_set1_pd(g), weight = _mm_set1_pd(k);
    for (int n = 0; n < 256; n += 2) {
        __m128d l = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(left + n))));
        __m128d r = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(right + n))));
        if (y) {
            const __m128d ky = _mm_mul_pd(weight, _mm_loadu_pd(y + n));
            l = _mm_sub_pd(l, ky);
            r = _mm_add_pd(r, ky);
        }
        l = _mm_mul_pd(gain, l);
        r = _mm_mul_pd(gain, r);
        store4(out + 2 * n, _mm_unpacklo_pd(l, r), _mm_unpackhi_pd(l, r));
    }
}
