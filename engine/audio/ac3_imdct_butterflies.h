// The inverse transform's butterflies on SIMD vectors of any width (__m128,
// __m256), shared by the SSE2 and AVX versions through GCC's vector
// operators: each lane does the plain model's operations in its order.
#pragma once

#include <cstdint>

// The first two FFT stages of one group of four points per lane: element k
// of the lanes' groups in r_k (real) and i_k (imaginary). The roots are 1
// and j, so there are no multiplications; x + -y and x - -y of the model
// are x - y and x + y exactly.
template <class V>
[[gnu::always_inline]] inline void ac3_first_two_stages(V& r0, V& r1, V& r2, V& r3, V& i0, V& i1,
                                                        V& i2, V& i3)
{
    const V s0r = r0 + r1, s0i = i0 + i1, d0r = r0 - r1, d0i = i0 - i1;
    const V s1r = r2 + r3, s1i = i2 + i3, d1r = r2 - r3, d1i = i2 - i3;
    r0 = s0r + s1r;
    i0 = s0i + s1i;
    r2 = s0r - s1r;
    i2 = s0i - s1i;
    r1 = d0r - d1i;
    i1 = d0i + d1r;
    r3 = d0r + d1i;
    i3 = d0i - d1r;
}

// One radix-2 butterfly with the root (wr, wi): a + w b and a - w b.
template <class V>
[[gnu::always_inline]] inline void ac3_radix2(V& ar, V& ai, V& br, V& bi, const V& wr, const V& wi)
{
    const V tr = br * wr - bi * wi;
    const V ti = br * wi + bi * wr;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

// Vectors pass by reference only, so that the shared code's signatures are
// the same whatever the caller's target.
template <class V>
[[gnu::always_inline]] inline void ac3_load(V& v, const float* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void ac3_store(float* p, const V& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// 5-bit reversal, for the first stages below.
inline constexpr uint8_t kAc3Reverse5[32] = {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30,
                                             1, 17, 9, 25, 5, 21, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31};

// The bit reversal and the first two FFT stages of the 128 points in one:
// the FFT's group g of four points (re[4g + j] after the reversal) is
// pr[32 rev2(j) + rev5(g)], so the groups with rev5(g) = m .. m + lanes - 1
// load as four whole vectors, one lane per group, element j from
// pr + 32 rev2(j) + m. `transpose` (rows and columns of four within each
// 128-bit part) turns them back into groups of four for their places.
template <class V, class Transpose>
[[gnu::always_inline]] inline void ac3_reverse_and_first_stages(const float* pr, const float* pi,
                                                                float* re, float* im,
                                                                Transpose transpose)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    for (int m = 0; m < 32; m += kLanes) {
        V r0, r1, r2, r3, i0, i1, i2, i3;
        ac3_load(r0, pr + m);
        ac3_load(r1, pr + 64 + m);
        ac3_load(r2, pr + 32 + m);
        ac3_load(r3, pr + 96 + m);
        ac3_load(i0, pi + m);
        ac3_load(i1, pi + 64 + m);
        ac3_load(i2, pi + 32 + m);
        ac3_load(i3, pi + 96 + m);
        ac3_first_two_stages(r0, r1, r2, r3, i0, i1, i2, i3);
        transpose(r0, r1, r2, r3);
        transpose(i0, i1, i2, i3);
        // Register k's 128-bit part h now holds the group of lane 4h + k.
        alignas(32) float rows_re[4 * kLanes], rows_im[4 * kLanes];
        ac3_store(rows_re, r0);
        ac3_store(rows_re + kLanes, r1);
        ac3_store(rows_re + 2 * kLanes, r2);
        ac3_store(rows_re + 3 * kLanes, r3);
        ac3_store(rows_im, i0);
        ac3_store(rows_im + kLanes, i1);
        ac3_store(rows_im + 2 * kLanes, i2);
        ac3_store(rows_im + 3 * kLanes, i3);
        for (int h = 0; h < kLanes; h += 4) {
            for (int k = 0; k < 4; ++k) {
                const int group = kAc3Reverse5[m + h + k];
                __builtin_memcpy(re + 4 * group, rows_re + k * kLanes + h, 4 * sizeof(float));
                __builtin_memcpy(im + 4 * group, rows_im + k * kLanes + h, 4 * sizeof(float));
            }
        }
    }
}

// The FFT stages joining halves of `span` points for span = first .. last / 2
// on the 128 points, as many butterflies a step as V has lanes (a span at
// least that wide); roots as in the transform tables.
template <class V>
[[gnu::always_inline]] inline void ac3_fft_stages(int first, int last, float* re, float* im,
                                                  const float* root_re, const float* root_im)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    for (int span = first; span < last; span *= 2) {
        const float* wr = root_re + span;
        const float* wi = root_im + span;
        for (int start = 0; start < 128; start += 2 * span) {
            float* ar = re + start;
            float* ai = im + start;
            float* br = ar + span;
            float* bi = ai + span;
            for (int k = 0; k < span; k += kLanes) {
                V ark, aik, brk, bik, wrk, wik;
                ac3_load(ark, ar + k);
                ac3_load(aik, ai + k);
                ac3_load(brk, br + k);
                ac3_load(bik, bi + k);
                ac3_load(wrk, wr + k);
                ac3_load(wik, wi + k);
                ac3_radix2(ark, aik, brk, bik, wrk, wik);
                ac3_store(br + k, brk);
                ac3_store(bi + k, bik);
                ac3_store(ar + k, ark);
                ac3_store(ai + k, aik);
            }
        }
    }
}

// The stages of `span` and 2 `span` points in one pass, each group of four
// quarters kept in registers between the two: the same butterflies on the
// same values as ac3_fft_stages, with half the loads and stores.
template <class V>
[[gnu::always_inline]] inline void ac3_fft_two_stages(int span, float* re, float* im,
                                                      const float* root_re, const float* root_im)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    const float* wr = root_re + span;
    const float* wi = root_im + span;
    const float* wr2 = root_re + 2 * span;
    const float* wi2 = root_im + 2 * span;
    for (int start = 0; start < 128; start += 4 * span) {
        float* r = re + start;
        float* i = im + start;
        for (int k = 0; k < span; k += kLanes) {
            V r0, i0, r1, i1, r2, i2, r3, i3, w_re, w_im, w2a_re, w2a_im, w2b_re, w2b_im;
            ac3_load(r0, r + k);
            ac3_load(i0, i + k);
            ac3_load(r1, r + span + k);
            ac3_load(i1, i + span + k);
            ac3_load(r2, r + 2 * span + k);
            ac3_load(i2, i + 2 * span + k);
            ac3_load(r3, r + 3 * span + k);
            ac3_load(i3, i + 3 * span + k);
            ac3_load(w_re, wr + k);
            ac3_load(w_im, wi + k);
            ac3_load(w2a_re, wr2 + k);
            ac3_load(w2a_im, wi2 + k);
            ac3_load(w2b_re, wr2 + span + k);
            ac3_load(w2b_im, wi2 + span + k);
            ac3_radix2(r0, i0, r1, i1, w_re, w_im);
            ac3_radix2(r2, i2, r3, i3, w_re, w_im);
            ac3_radix2(r0, i0, r2, i2, w2a_re, w2a_im);
            ac3_radix2(r1, i1, r3, i3, w2b_re, w2b_im);
            ac3_store(r + k, r0);
            ac3_store(i + k, i0);
            ac3_store(r + span + k, r1);
            ac3_store(i + span + k, i1);
            ac3_store(r + 2 * span + k, r2);
            ac3_store(i + 2 * span + k, i2);
            ac3_store(r + 3 * span + k, r3);
            ac3_store(i + 3 * span + k, i3);
        }
    }
}

// (a + j b) times the twiddle (c + j s): real part to re, imaginary to im.
template <class V>
[[gnu::always_inline]] inline void ac3_twiddle(const V& a, const V& b, const V& c, const V& s,
                                               float* re, float* im)
{
    ac3_store(re, a * c - b * s);
    ac3_store(im, b * c + a * s);
}

// The post-twiddle of the 128 FFT outputs.
template <class V>
[[gnu::always_inline]] inline void ac3_post_twiddle(const float* re, const float* im,
                                                    const float* cos, const float* sin, float* yr,
                                                    float* yi)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    for (int n = 0; n < 128; n += kLanes) {
        V r, i, c, s;
        ac3_load(r, re + n);
        ac3_load(i, im + n);
        ac3_load(c, cos + n);
        ac3_load(s, sin + n);
        ac3_twiddle(r, i, c, s, yr + n, yi + n);
    }
}
