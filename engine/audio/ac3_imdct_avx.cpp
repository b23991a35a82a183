// AVX version of ac3_imdct_512_windowed: the SSE2 version's plan eight lanes
// wide. Every value goes through the plain model's operations in the
// model's order (multiplies and adds apart, no fused forms), so the results
// are identical. The first two FFT stages transpose groups of four points
// within each 128-bit half, the span-4 stage stays four lanes wide.
#include <immintrin.h>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_imdct_butterflies.h"
#include "engine/audio/ac3_internal.h"

namespace {

[[gnu::target("avx")]] inline __m256 negate(__m256 v)
{
    return _mm256_xor_ps(v, _mm256_set1_ps(-0.0f));
}

// Lanes in the opposite order.
[[gnu::target("avx")]] inline __m256 reverse(__m256 v)
{
    v = _mm256_permute2f128_ps(v, v, 1);
    return _mm256_permute_ps(v, _MM_SHUFFLE(0, 1, 2, 3));
}

[[gnu::target("avx")]] inline __m256 join(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Lanes j = 0..7 of p[2j] (even) or p[2j + 1] (odd).
[[gnu::target("avx")]] inline __m256 evens(const float* p)
{
    return join(_mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(2, 0, 2, 0)),
                _mm_shuffle_ps(_mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12), _MM_SHUFFLE(2, 0, 2, 0)));
}

[[gnu::target("avx")]] inline __m256 odds(const float* p)
{
    return join(_mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(3, 1, 3, 1)),
                _mm_shuffle_ps(_mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Lanes j = 0..7 of p[15 - 2j] (odd, going down) or p[14 - 2j] (even).
[[gnu::target("avx")]] inline __m128 down4(const float* p, bool odd)
{
    const __m128 low = _mm_loadu_ps(p), high = _mm_loadu_ps(p + 4);
    return odd ? _mm_shuffle_ps(high, low, _MM_SHUFFLE(1, 3, 1, 3))
               : _mm_shuffle_ps(high, low, _MM_SHUFFLE(0, 2, 0, 2));
}

[[gnu::target("avx")]] inline __m256 down_odd(const float* p)
{
    return join(down4(p + 8, true), down4(p, true));
}

[[gnu::target("avx")]] inline __m256 down_even(const float* p)
{
    return join(down4(p + 8, false), down4(p, false));
}

// Stores the lanes of `even` and `odd` interleaved: x[0], x[1] = even0, odd0 ...
[[gnu::target("avx")]] inline void store_interleaved(float* x, __m256 even, __m256 odd)
{
    const __m256 low = _mm256_unpacklo_ps(even, odd), high = _mm256_unpackhi_ps(even, odd);
    _mm256_storeu_ps(x, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(x + 8, _mm256_permute2f128_ps(low, high, 0x31));
}

// The 4 x 4 transpose within each 128-bit half.
[[gnu::target("avx")]] inline void transpose(__m256& r0, __m256& r1, __m256& r2, __m256& r3)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

}  // namespace

[[gnu::target("avx")]] void ac3_imdct_512_windowed_avx(const float* X, float* x)
{
    const Ac3State::Transform& t = g_ac3.transform;
    const float* w = t.window;
    alignas(32) float re[128], im[128];
    // Pre-twiddle in natural order; the first stages read it bit-reversed.
    alignas(32) float pr[128], pi[128];
    for (int k = 0; k < 128; k += 8) {
        // b = X[2k .. 2k + 14 step 2], a = X[255 - 2k .. 241 - 2k step -2]
        const __m256 b = evens(X + 2 * k);
        const __m256 a = down_odd(X + 240 - 2 * k);
        const __m256 c = _mm256_loadu_ps(t.cos512 + k), s = _mm256_loadu_ps(t.sin512 + k);
        ac3_twiddle(a, b, c, s, pr + k, pi + k);
    }
    ac3_reverse_and_first_stages<__m256>(pr, pi, re, im, transpose);
    // Span 4 four lanes wide, the rest eight, two stages a pass.
    ac3_fft_stages<__m128>(4, 8, re, im, t.stage_root_re, t.stage_root_im);
    ac3_fft_two_stages<__m256>(8, re, im, t.stage_root_re, t.stage_root_im);
    ac3_fft_two_stages<__m256>(32, re, im, t.stage_root_re, t.stage_root_im);
    alignas(32) float yr[128], yi[128];
    ac3_post_twiddle<__m256>(re, im, t.cos512, t.sin512, yr, yi);
    for (int n = 0; n < 64; n += 8) {
        // yr/yi forward from n, and backward from 63 - n and 127 - n.
        const __m256 yr_n = _mm256_load_ps(yr + n), yi_n = _mm256_load_ps(yi + n);
        const __m256 yr_64n = _mm256_load_ps(yr + 64 + n), yi_64n = _mm256_load_ps(yi + 64 + n);
        const __m256 yr_63 = reverse(_mm256_load_ps(yr + 56 - n));
        const __m256 yi_63 = reverse(_mm256_load_ps(yi + 56 - n));
        const __m256 yr_127 = reverse(_mm256_load_ps(yr + 120 - n));
        const __m256 yi_127 = reverse(_mm256_load_ps(yi + 120 - n));
        store_interleaved(x + 2 * n, _mm256_mul_ps(negate(yi_64n), evens(w + 2 * n)),
                          _mm256_mul_ps(yr_63, odds(w + 2 * n)));
        store_interleaved(x + 128 + 2 * n, _mm256_mul_ps(negate(yr_n), evens(w + 128 + 2 * n)),
                          _mm256_mul_ps(yi_127, odds(w + 128 + 2 * n)));
        // w[255 - 2n'] and w[254 - 2n'] for n' = n .. n + 7; w[127 - 2n'], w[126 - 2n'].
        store_interleaved(x + 256 + 2 * n, _mm256_mul_ps(negate(yr_64n), down_odd(w + 240 - 2 * n)),
                          _mm256_mul_ps(yi_63, down_even(w + 240 - 2 * n)));
        store_interleaved(x + 384 + 2 * n, _mm256_mul_ps(yi_n, down_odd(w + 112 - 2 * n)),
                          _mm256_mul_ps(negate(yr_127), down_even(w + 112 - 2 * n)));
    }
}
