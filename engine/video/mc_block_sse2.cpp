// SSE2 versions of the prediction block routines. Every formula of both
// units is built from the packed byte average (u + v + 1) >> 1:
//   - one-step averages are exactly (u + v + 1) >> 1;
//   - (a + b + 2p + 3) >> 2 equals avg(avg(a, b), p), and
//     (a + a' + b + b' + 4p + 6) >> 3 equals avg(exact4, p);
//   - the exact four-term value (a + a' + b + b' + 2) >> 2 is
//     avg(x, y) - (((a ^ a') | (b ^ b')) & (x ^ y) & 1) with x = avg(a, a'),
//     y = avg(b, b'): the nested average rounds up once too often exactly when
//     one of the pair sums was odd and x + y is odd.
// So no routine needs to widen to 16 bits.
#include <emmintrin.h>

#include "engine/video/mc_block.h"

namespace {

template <int kWidth>
inline __m128i load(const uint8_t* p)
{
    if constexpr (kWidth == 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    else
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <int kWidth>
inline void store(uint8_t* p, __m128i v)
{
    if constexpr (kWidth == 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// One predicted line from the source rows a (at s) and b (at s + lx), the
// half-pel neighbours a1 and b1 one pixel right.
template <int kVariant, McUnit kUnit>
inline __m128i predict_line(__m128i a, __m128i a1, __m128i b, __m128i b1)
{
    if constexpr (kVariant == 0)
        return a;
    if constexpr (kVariant == 1)
        return _mm_avg_epu8(a, b);
    if constexpr (kVariant == 2)
        return _mm_avg_epu8(a, a1);
    const __m128i top = _mm_avg_epu8(a, a1);
    const __m128i bottom = _mm_avg_epu8(b, b1);
    __m128i v = _mm_avg_epu8(top, bottom);
    if constexpr (kUnit == kMcUnitMmx) {
        const __m128i odd_pair = _mm_or_si128(_mm_xor_si128(a, a1), _mm_xor_si128(b, b1));
        const __m128i excess =
            _mm_and_si128(_mm_and_si128(odd_pair, _mm_xor_si128(top, bottom)), _mm_set1_epi8(1));
        v = _mm_sub_epi8(v, excess);
    }
    return v;
}

template <int kWidth, int kIndex, McUnit kUnit>
void block_sse2(const uint8_t* source, uint8_t* destination, int32_t lx, int32_t lx2,
                int32_t h, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    constexpr int variant = kIndex & 3;
    constexpr bool average = (kIndex & 4) != 0;
    constexpr bool vertical = (variant & 1) != 0;
    constexpr bool horizontal = (variant & 2) != 0;
    const uint8_t* s = source + lx * (y + (dy >> 1)) + x + (dx >> 1);
    uint8_t* d = destination + lx * y + x;
    const __m128i zero = _mm_setzero_si128();
    __m128i a = load<kWidth>(s);
    __m128i a1 = horizontal ? load<kWidth>(s + 1) : zero;
    for (int line = 0; line < h; ++line) {
        __m128i b = zero, b1 = zero;
        if constexpr (vertical) {
            b = load<kWidth>(s + lx);
            if constexpr (horizontal)
                b1 = load<kWidth>(s + lx + 1);
        }
        __m128i v = predict_line<variant, kUnit>(a, a1, b, b1);
        if constexpr (average)
            v = _mm_avg_epu8(v, load<kWidth>(d));
        store<kWidth>(d, v);
        s += lx2;
        d += lx2;
        if (line + 1 == h)
            break;
        // When successive lines are adjacent (lx = lx2) this line's lower
        // source row is the next line's upper one.
        if (vertical && lx == lx2) {
            a = b;
            a1 = b1;
        } else {
            a = load<kWidth>(s);
            if constexpr (horizontal)
                a1 = load<kWidth>(s + 1);
        }
    }
}

template <McUnit kUnit>
constexpr McBlockTable sse2_table()
{
    return McBlockTable{
        {block_sse2<16, 0, kUnit>, block_sse2<16, 1, kUnit>, block_sse2<16, 2, kUnit>,
         block_sse2<16, 3, kUnit>, block_sse2<16, 4, kUnit>, block_sse2<16, 5, kUnit>,
         block_sse2<16, 6, kUnit>, block_sse2<16, 7, kUnit>},
        {block_sse2<8, 0, kUnit>, block_sse2<8, 1, kUnit>, block_sse2<8, 2, kUnit>,
         block_sse2<8, 3, kUnit>, block_sse2<8, 4, kUnit>, block_sse2<8, 5, kUnit>,
         block_sse2<8, 6, kUnit>, block_sse2<8, 7, kUnit>},
    };
}

constexpr McBlockTable kSse2[2] = {sse2_table<kMcUnitSse>(), sse2_table<kMcUnitMmx>()};

}  // namespace

const McBlockTable& mc_block_sse2(McUnit unit)
{
    return kSse2[unit == kMcUnitMmx ? 1 : 0];
}
