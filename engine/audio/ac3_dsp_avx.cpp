// AVX versions of AC-3 table routines.
#include <immintrin.h>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_low_pass.h"

using namespace ac3_low_pass;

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


// Four stereo samples: each side widened to double, the surround's k y
// taken from left and added to right (when there is one), then scaled,
// interleaved left, right and packed with saturation.
[[gnu::target("avx")]] inline void store_pcm(const float* left, const float* right, const __m256d* ky,
                                             __m256d gain, int16_t* out)
{
    __m256d l = _mm256_cvtps_pd(_mm_loadu_ps(left));
    __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(right));
    if (ky) {
        l = _mm256_sub_pd(l, *ky);
        r = _mm256_add_pd(r, *ky);
    }
    const __m128i l32 = to_int32(_mm256_mul_pd(gain, l));
    const __m128i r32 = to_int32(_mm256_mul_pd(gain, r));
    const __m128i pcm = _mm_packs_epi32(_mm_unpacklo_epi32(l32, r32), _mm_unpackhi_epi32(l32, r32));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pcm);
}

}  // namespace

// Four samples a step, in the model's order.
[[gnu::target("avx")]] void ac3_signals_to_pcm_avx(const float* left, const float* right,
                                                   const double* y, double k, double g,
                                                   int16_t* out)
{
    const __m256d gain = _mm256_set1_pd(g), weight = _mm256_set1_pd(k);
    for (int n = 0; n < 256; n += 4) {
        if (y) {
            const __m256d ky = _mm256_mul_pd(weight, _mm256_loadu_pd(y + n));
            store_pcm(left + n, right + n, &ky, gain, out + 2 * n);
        } else {
            store_pcm(left + n, right + n, nullptr, gain, out + 2 * n);
        }
    }
}

// The filter as its model: the inputs after the state's two, the filtered
// inputs u after three zeros, each output's part of its own step, then the
// recursion, scalar since each step waits for the one before; each step's
// four samples are mixed and converted while the next step waits.
[[gnu::target("avx")]] void ac3_surround_to_pcm_avx(const float* left, const float* right,
                                                    const float* feed, Ac3LowPassState* state,
                                                    double k, double g, int16_t* out)
{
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
    const double* from_y1 = kLowPass.from_y1;
    const double* from_y2 = kLowPass.from_y2;
    const __m256d gain = _mm256_set1_pd(g), weight = _mm256_set1_pd(k);
    double last = state->y1, before_last = state->y2;
    for (int n = 0; n < 256; n += 4) {
        const double y0 = part[n] + (from_y1[0] * last + from_y2[0] * before_last);
        const double y1 = part[n + 1] + (from_y1[1] * last + from_y2[1] * before_last);
        const double y2 = part[n + 2] + (from_y1[2] * last + from_y2[2] * before_last);
        const double y3 = part[n + 3] + (from_y1[3] * last + from_y2[3] * before_last);
        before_last = y2;
        last = y3;
        // From the registers: a vector load of values just stored one by
        // one would wait for the stores.
        const __m256d ky = _mm256_mul_pd(weight, _mm256_setr_pd(y0, y1, y2, y3));
        store_pcm(left + n, right + n, &ky, gain, out + 2 * n);
    }
    state->x1 = x[257];
    state->x2 = x[256];
    state->y1 = last;
    state->y2 = before_last;
}

