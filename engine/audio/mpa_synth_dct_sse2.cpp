// SSE2 version of mpa_dct32_plain: the split stages of sizes 32, 16 and 8 on
// registers of four neighbouring values (the mirrored operand reversed in
// its register), the eight 4-point transforms four at a time with one
// transform per lane, and the recombining stages back on neighbouring
// values. Each value goes through the model's operations in its order.
#include "engine/audio/mpa_synth_dct.h"

#include <emmintrin.h>

namespace {

inline __m128 reversed(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// One split stage of size N = 4 * V over V registers: sums into even[0..V/2),
// scaled differences into odd[0..V/2).
template <int V>
inline void split(const __m128* in, const float* scale, __m128* even, __m128* odd)
{
    for (int j = 0; j < V / 2; ++j) {
        const __m128 mirror = reversed(in[V - 1 - j]);
        even[j] = _mm_add_ps(in[j], mirror);
        odd[j] = _mm_mul_ps(_mm_sub_ps(in[j], mirror), _mm_load_ps(scale + 4 * j));
    }
}

// One recombining stage: the V registers of the even half-size outputs and
// of the odd ones into 2V registers: out[2m] = even[m], out[2m + 1] = odd[m]
// + odd[m + 1], the last odd output alone.
template <int V>
inline void recombine(const __m128* even, const __m128* odd, __m128* out)
{
    for (int j = 0; j < V; ++j) {
        __m128 sum;
        if (j + 1 < V) {
            const __m128 t = _mm_move_ss(odd[j], odd[j + 1]);                       // o4 o1 o2 o3
            sum = _mm_add_ps(odd[j], _mm_shuffle_ps(t, t, _MM_SHUFFLE(0, 3, 2, 1)));  // + o1 o2 o3 o4
        } else {
            const __m128 o = odd[j];
            const __m128 s = _mm_add_ps(o, _mm_shuffle_ps(o, o, _MM_SHUFFLE(3, 3, 2, 1)));
            const __m128 high = _mm_shuffle_ps(s, o, _MM_SHUFFLE(3, 3, 2, 2));  // s2 s2 o3 o3
            sum = _mm_shuffle_ps(s, high, _MM_SHUFFLE(2, 0, 1, 0));             // s0 s1 s2 o3
        }
        out[2 * j] = _mm_unpacklo_ps(even[j], sum);
        out[2 * j + 1] = _mm_unpackhi_ps(even[j], sum);
    }
}

// Four 4-point transforms, one per register, done lane-wise after a
// transpose: y = (E0, O0 + O1, E1, O1) with E and O the 2-point transforms of
// the sums and of the scaled differences.
inline void dct4_four(__m128* q)
{
    __m128 x0 = q[0], x1 = q[1], x2 = q[2], x3 = q[3];
    _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
    const __m128 s4_0 = _mm_set1_ps(kMpaDctScales.n4[0]);
    const __m128 s4_1 = _mm_set1_ps(kMpaDctScales.n4[1]);
    const __m128 s2 = _mm_set1_ps(kMpaDctScales.n2[0]);
    const __m128 a = _mm_add_ps(x0, x3);
    const __m128 b = _mm_add_ps(x1, x2);
    const __m128 c = _mm_mul_ps(_mm_sub_ps(x0, x3), s4_0);
    const __m128 d = _mm_mul_ps(_mm_sub_ps(x1, x2), s4_1);
    __m128 y0 = _mm_add_ps(a, b);
    __m128 y2 = _mm_mul_ps(_mm_sub_ps(a, b), s2);
    const __m128 o0 = _mm_add_ps(c, d);
    __m128 y3 = _mm_mul_ps(_mm_sub_ps(c, d), s2);
    __m128 y1 = _mm_add_ps(o0, y3);
    _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
    q[0] = y0;
    q[1] = y1;
    q[2] = y2;
    q[3] = y3;
}

}  // namespace

void mpa_dct32_sse2(const float* in, float* out)
{
    __m128 x[8];
    for (int j = 0; j < 8; ++j)
        x[j] = _mm_loadu_ps(in + 4 * j);
    // Size 32, then 16 on each half, then 8 on each quarter.
    __m128 e32[4], o32[4];
    split<8>(x, kMpaDctScales.n32, e32, o32);
    __m128 e16[2][2], o16[2][2];
    split<4>(e32, kMpaDctScales.n16, e16[0], o16[0]);
    split<4>(o32, kMpaDctScales.n16, e16[1], o16[1]);
    // The eight 4-point inputs: even and odd part of each size-8 transform,
    // the size-8 transforms being those of e16[0], o16[0], e16[1], o16[1].
    __m128 q[8];
    split<2>(e16[0], kMpaDctScales.n8, &q[0], &q[1]);
    split<2>(o16[0], kMpaDctScales.n8, &q[2], &q[3]);
    split<2>(e16[1], kMpaDctScales.n8, &q[4], &q[5]);
    split<2>(o16[1], kMpaDctScales.n8, &q[6], &q[7]);
    dct4_four(q);
    dct4_four(q + 4);
    __m128 d8[4][2];
    for (int i = 0; i < 4; ++i)
        recombine<1>(&q[2 * i], &q[2 * i + 1], d8[i]);
    __m128 d16[2][4];
    recombine<2>(d8[0], d8[1], d16[0]);
    recombine<2>(d8[2], d8[3], d16[1]);
    __m128 y[8];
    recombine<4>(d16[0], d16[1], y);
    for (int j = 0; j < 8; ++j)
        _mm_storeu_ps(out + 4 * j, y[j]);
}
