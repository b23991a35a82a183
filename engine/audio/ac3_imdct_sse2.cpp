// SSE2 version of ac3_imdct_512_windowed: every value goes through the plain
// model's operations in the model's order, four lanes at a time, so the
// results are identical. The first two FFT stages work on groups of four
// points; four groups are transposed into registers so that each lane holds
// one group.
#include <emmintrin.h>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_imdct_butterflies.h"
#include "engine/audio/ac3_internal.h"

namespace {

inline __m128 negate(__m128 v)
{
    return _mm_xor_ps(v, _mm_set1_ps(-0.0f));
}

inline __m128 reverse(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// Lanes j = 0..3 of the window at w[base + 7 - 2j] (odd) or w[base + 6 - 2j]
// (even), from the eight values at w[base].
inline __m128 window_down_odd(const float* w)
{
    const __m128 low = _mm_loadu_ps(w), high = _mm_loadu_ps(w + 4);
    return _mm_shuffle_ps(high, low, _MM_SHUFFLE(1, 3, 1, 3));
}

inline __m128 window_down_even(const float* w)
{
    const __m128 low = _mm_loadu_ps(w), high = _mm_loadu_ps(w + 4);
    return _mm_shuffle_ps(high, low, _MM_SHUFFLE(0, 2, 0, 2));
}

// Stores lanes of `even` and `odd` interleaved: x[0], x[1] = even0, odd0 ...
inline void store_interleaved(float* x, __m128 even, __m128 odd)
{
    _mm_storeu_ps(x, _mm_unpacklo_ps(even, odd));
    _mm_storeu_ps(x + 4, _mm_unpackhi_ps(even, odd));
}

// _MM_TRANSPOSE4_PS as a function for the shared first stages.
inline void transpose(__m128& r0, __m128& r1, __m128& r2, __m128& r3)
{
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
}

}  // namespace

void ac3_imdct_512_windowed_sse2(const float* X, float* x)
{
    const Ac3State::Transform& t = g_ac3.transform;
    const float* w = t.window;
    alignas(16) float re[128], im[128];
    // Pre-twiddle in natural order; the first stages read it bit-reversed.
    alignas(16) float pr[128], pi[128];
    for (int k = 0; k < 128; k += 4) {
        // b = X[2k .. 2k + 6 step 2], a = X[255 - 2k .. 249 - 2k step -2]
        const __m128 lo = _mm_loadu_ps(X + 2 * k), hi = _mm_loadu_ps(X + 2 * k + 4);
        const __m128 b = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 a = window_down_odd(X + 248 - 2 * k);
        const __m128 c = _mm_loadu_ps(t.cos512 + k), s = _mm_loadu_ps(t.sin512 + k);
        ac3_twiddle(a, b, c, s, pr + k, pi + k);
    }
    ac3_reverse_and_first_stages<__m128>(pr, pi, re, im, transpose);
    ac3_fft_stages<__m128>(4, 128, re, im, t.stage_root_re, t.stage_root_im);
    alignas(16) float yr[128], yi[128];
    ac3_post_twiddle<__m128>(re, im, t.cos512, t.sin512, yr, yi);
    for (int n = 0; n < 64; n += 4) {
        // Window values at 2n + 0, 2, 4, 6 (even) and 2n + 1, 3, 5, 7 (odd).
        const __m128 w0 = _mm_loadu_ps(w + 2 * n), w1 = _mm_loadu_ps(w + 2 * n + 4);
        const __m128 w_even = _mm_shuffle_ps(w0, w1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 w_odd = _mm_shuffle_ps(w0, w1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 v0 = _mm_loadu_ps(w + 128 + 2 * n), v1 = _mm_loadu_ps(w + 128 + 2 * n + 4);
        const __m128 v_even = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 v_odd = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
        // yr/yi forward from n, and backward from 63 - n and 127 - n.
        const __m128 yr_n = _mm_load_ps(yr + n), yi_n = _mm_load_ps(yi + n);
        const __m128 yr_64n = _mm_load_ps(yr + 64 + n), yi_64n = _mm_load_ps(yi + 64 + n);
        const __m128 yr_63 = reverse(_mm_load_ps(yr + 60 - n));
        const __m128 yi_63 = reverse(_mm_load_ps(yi + 60 - n));
        const __m128 yr_127 = reverse(_mm_load_ps(yr + 124 - n));
        const __m128 yi_127 = reverse(_mm_load_ps(yi + 124 - n));
        store_interleaved(x + 2 * n, _mm_mul_ps(negate(yi_64n), w_even), _mm_mul_ps(yr_63, w_odd));
        store_interleaved(x + 128 + 2 * n, _mm_mul_ps(negate(yr_n), v_even),
                          _mm_mul_ps(yi_127, v_odd));
        // w[255 - 2n'] and w[254 - 2n'] for n' = n .. n + 3; w[127 - 2n'], w[126 - 2n'].
        store_interleaved(x + 256 + 2 * n, _mm_mul_ps(negate(yr_64n), window_down_odd(w + 248 - 2 * n)),
                          _mm_mul_ps(yi_63, window_down_even(w + 248 - 2 * n)));
        store_interleaved(x + 384 + 2 * n, _mm_mul_ps(yi_n, window_down_odd(w + 120 - 2 * n)),
                          _mm_mul_ps(negate(yr_127), window_down_even(w + 120 - 2 * n)));
    }
}
