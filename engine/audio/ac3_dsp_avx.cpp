// AVX versions of AC-3 table routines.
#include <immintrin.h>

#include "engine/audio/ac3_dsp.h"

namespace {

// Four values: not-a-number masked to 0, clamped in double as the model
// does, converted with the current rounding mode (to nearest, ties to even,
// as the model's add-and-remove of 1.5 x 2^52).
[[gnu::target("avx")]] inline __m128i to_int32(__m256d v)
{
    v = _mm256_and_pd(v, _mm256_cmp_pd(v, v, _CMP_ORD_Q));
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-32768.0)), _mm256_set1_pd(32767.0));
    return _mm256_cvtpd_epi32(v);
}

}  // namespace

// Four samples a step: each side widened to double and mixed in the model's
// order, then interleaved left, right and packed with saturation.
[[gnu::target("avx")]] void ac3_signals_to_pcm_avx(const float* left, const float* right,
                                                   const double* y, double k, double g,
                                                   int16_t* out)
{
    const __m256d gain = _mm256_set1_pd(g), weight = _mm256_set1_pd(k);
    for (int n = 0; n < 256; n += 4) {
        __m256d l = _mm256_cvtps_pd(_mm_loadu_ps(left + n));
        __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(right + n));
        if (y) {
            const __m256d ky = _mm256_mul_pd(weight, _mm256_loadu_pd(y + n));
            l = _mm256_sub_pd(l, ky);
            r = _mm256_add_pd(r, ky);
        }
        const __m128i l32 = to_int32(_mm256_mul_pd(gain, l));
        const __m128i r32 = to_int32(_mm256_mul_pd(gain, r));
        const __m128i pcm = _mm_packs_epi32(_mm_unpacklo_epi32(l32, r32), _mm_unpackhi_epi32(l32, r32));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * n), pcm);
    }
}
