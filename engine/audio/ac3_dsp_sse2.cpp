// SSE2 versions of the AC-3 table's routines.
#include <emmintrin.h>

#include "engine/audio/ac3_dsp.h"

// Four values at a time: not-a-number masked to 0, clamped in double as the
// model does, converted with the current rounding mode (to nearest, ties to
// even, as the model's add-and-remove of 1.5 x 2^52) and packed.
void ac3_to_pcm_sse2(const double* values, int16_t* out, int count)
{
    const __m128d low = _mm_set1_pd(-32768.0), high = _mm_set1_pd(32767.0);
    auto convert = [&](__m128d v) {
        v = _mm_and_pd(v, _mm_cmpord_pd(v, v));
        v = _mm_min_pd(_mm_max_pd(v, low), high);
        return _mm_cvtpd_epi32(v);
    };
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i a = convert(_mm_loadu_pd(values + i));
        const __m128i b = convert(_mm_loadu_pd(values + i + 2));
        const __m128i both = _mm_unpacklo_epi64(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(both, both));
    }
    for (; i < count; i += 2) {
        const __m128i a = convert(_mm_loadu_pd(values + i));
        const int32_t pair = _mm_cvtsi128_si32(_mm_packs_epi32(a, a));
        __builtin_memcpy(out + i, &pair, 4);
    }
}

