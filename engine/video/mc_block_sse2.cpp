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

// The rows of one plane, 16 or 8 pixels wide.
template <int kWidth>
struct PlaneRows {
    const uint8_t* s;
    uint8_t* d;
    __m128i source(int32_t offset) const { return load<kWidth>(s + offset); }
    __m128i destination() const { return load<kWidth>(d); }
    void store(__m128i v) const { ::store<kWidth>(d, v); }
    void next(int32_t lx2)
    {
        s += lx2;
        d += lx2;
    }
};

// The 8-pixel rows of Cb (low half) and Cr (high half) together.
struct ChromaRows {
    const uint8_t* s_cb;
    const uint8_t* s_cr;
    uint8_t* d_cb;
    uint8_t* d_cr;
    // Unaligned 8-byte halves: the load and store intrinsics on doubles
    // would claim an alignment these addresses lack.
    static __m128i pair(const uint8_t* low, const uint8_t* high)
    {
        return _mm_unpacklo_epi64(load<8>(low), load<8>(high));
    }
    __m128i source(int32_t offset) const { return pair(s_cb + offset, s_cr + offset); }
    __m128i destination() const { return pair(d_cb, d_cr); }
    void store(__m128i v) const
    {
        ::store<8>(d_cb, v);
        ::store<8>(d_cr, _mm_unpackhi_epi64(v, v));
    }
    void next(int32_t lx2)
    {
        s_cb += lx2;
        s_cr += lx2;
        d_cb += lx2;
        d_cr += lx2;
    }
};

template <int kIndex, McUnit kUnit, typename Rows>
[[gnu::always_inline]] inline void predict_rows(Rows rows, int32_t lx, int32_t lx2, int32_t h)
{
    constexpr int variant = kIndex & 3;
    constexpr bool average = (kIndex & 4) != 0;
    constexpr bool vertical = (variant & 1) != 0;
    constexpr bool horizontal = (variant & 2) != 0;
    const __m128i zero = _mm_setzero_si128();
    __m128i a = rows.source(0);
    __m128i a1 = horizontal ? rows.source(1) : zero;
    for (int line = 0; line < h; ++line) {
        __m128i b = zero, b1 = zero;
        if constexpr (vertical) {
            b = rows.source(lx);
            if constexpr (horizontal)
                b1 = rows.source(lx + 1);
        }
        __m128i v = predict_line<variant, kUnit>(a, a1, b, b1);
        if constexpr (average)
            v = _mm_avg_epu8(v, rows.destination());
        rows.store(v);
        rows.next(lx2);
        if (line + 1 == h)
            break;
        // When successive lines are adjacent (lx = lx2) this line's lower
        // source row is the next line's upper one.
        if (vertical && lx == lx2) {
            a = b;
            a1 = b1;
        } else {
            a = rows.source(0);
            if constexpr (horizontal)
                a1 = rows.source(1);
        }
    }
}

template <int kWidth, int kIndex, McUnit kUnit>
void block_sse2(const uint8_t* source, uint8_t* destination, int32_t lx, int32_t lx2,
                int32_t h, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    const int32_t from = lx * (y + (dy >> 1)) + x + (dx >> 1);
    const int32_t to = lx * y + x;
    predict_rows<kIndex, kUnit>(PlaneRows<kWidth>{source + from, destination + to}, lx, lx2, h);
}

template <int kIndex, McUnit kUnit>
void chroma_sse2(const uint8_t* source_cb, const uint8_t* source_cr, uint8_t* destination_cb,
                 uint8_t* destination_cr, int32_t lx, int32_t lx2, int32_t h, int32_t x,
                 int32_t y, int32_t dx, int32_t dy)
{
    const int32_t from = lx * (y + (dy >> 1)) + x + (dx >> 1);
    const int32_t to = lx * y + x;
    predict_rows<kIndex, kUnit>(
        ChromaRows{source_cb + from, source_cr + from, destination_cb + to, destination_cr + to},
        lx, lx2, h);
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
        {chroma_sse2<0, kUnit>, chroma_sse2<1, kUnit>, chroma_sse2<2, kUnit>,
         chroma_sse2<3, kUnit>, chroma_sse2<4, kUnit>, chroma_sse2<5, kUnit>,
         chroma_sse2<6, kUnit>, chroma_sse2<7, kUnit>},
    };
}

constexpr McBlockTable kSse2[2] = {sse2_table<kMcUnitSse>(), sse2_table<kMcUnitMmx>()};

}  // namespace

const McBlockTable& mc_block_sse2(McUnit unit)
{
    return kSse2[unit == kMcUnitMmx ? 1 : 0];
}
