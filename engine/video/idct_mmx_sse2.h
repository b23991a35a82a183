// The pieces of the SSE2 fixed-point IDCT (idct_mmx_sse2.cpp), shared with
// the AVX2 version, which runs the row pass two rows at a time and the rest
// as here. Rows: pmaddwd on (coefficient pair, constant pair) and 32-bit
// adds, which wrap like the model's sums. Columns: all eight at once, one
// register per row, with saturating 16-bit arithmetic in the model's order.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstdint>

#include "engine/video/idct_mmx_tables.h"
#include "engine/video/mpeg2_macroblock_idct.h"

namespace idct_mmx_sse2_parts {

// Per row: the four constant vectors that pmaddwd pairs with
// (x0,x4), (x2,x6), (x1,x5) and (x3,x7), giving E0..E3 and O0..O3 in the
// four 32-bit lanes; then the rounder.
struct alignas(16) SseRowConstants {
    int16_t even04[8];
    int16_t even26[8];
    int16_t odd15[8];
    int16_t odd37[8];
    int32_t rounder[4];
};

constexpr SseRowConstants make_row_constants(const IdctRowTable& t, int32_t rounder)
{
    const int16_t s = t.s, p = t.p, q = t.q;
    const int16_t k1 = t.k1, k3 = t.k3, k5 = t.k5, k7 = t.k7;
    return SseRowConstants{
        // E0 = S x0 + S x4 ..., E1 = S x0 - S x4, E2 = S x0 - S x4, E3 = S x0 + S x4
        {s, s, s, int16_t(-s), s, int16_t(-s), s, s},
        // ... + P x2 + Q x6, + Q x2 - P x6, - Q x2 + P x6, - P x2 - Q x6
        {p, q, q, int16_t(-p), int16_t(-q), p, int16_t(-p), int16_t(-q)},
        // O0 = K1 x1 + K5 x5 ..., O1 = K3 x1 - K1 x5, O2 = K5 x1 + K7 x5, O3 = K7 x1 + K3 x5
        {k1, k5, k3, int16_t(-k1), k5, k7, k7, k3},
        // ... + K3 x3 + K7 x7, - K7 x3 - K5 x7, - K1 x3 + K3 x7, - K5 x3 - K1 x7
        {k3, k7, int16_t(-k7), int16_t(-k5), int16_t(-k1), k3, int16_t(-k5), int16_t(-k1)},
        {rounder, rounder, rounder, rounder},
    };
}

constexpr std::array<SseRowConstants, 8> make_all_rows()
{
    std::array<SseRowConstants, 8> rows{};
    for (int r = 0; r < 8; ++r)
        rows[r] = make_row_constants(*kIdctRowTables[r], kIdctRowRounder[r]);
    return rows;
}

alignas(16) inline constexpr std::array<SseRowConstants, 8> kRows = make_all_rows();

inline __m128i load(const int16_t* p)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i idct_row(__m128i x, const SseRowConstants& k)
{
    // (x0,x4), (x1,x5), (x2,x6), (x3,x7) in the four 32-bit lanes.
    const __m128i pairs = _mm_unpacklo_epi16(x, _mm_srli_si128(x, 8));
    const __m128i x04 = _mm_shuffle_epi32(pairs, 0x00);
    const __m128i x15 = _mm_shuffle_epi32(pairs, 0x55);
    const __m128i x26 = _mm_shuffle_epi32(pairs, 0xAA);
    const __m128i x37 = _mm_shuffle_epi32(pairs, 0xFF);
    const __m128i even = _mm_add_epi32(_mm_madd_epi16(x04, load(k.even04)),
                                       _mm_madd_epi16(x26, load(k.even26)));
    const __m128i odd = _mm_add_epi32(_mm_madd_epi16(x15, load(k.odd15)),
                                      _mm_madd_epi16(x37, load(k.odd37)));
    const __m128i rounded = _mm_add_epi32(even, _mm_load_si128(reinterpret_cast<const __m128i*>(k.rounder)));
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(rounded, odd), kIdctRowShift);   // y0..y3
    const __m128i hi = _mm_srai_epi32(_mm_sub_epi32(rounded, odd), kIdctRowShift);   // y7..y4
    // y0 y1 y2 y3 y7 y6 y5 y4 -> y0..y7
    return _mm_shufflehi_epi16(_mm_packs_epi32(lo, hi), 0x1B);
}

inline __m128i mulhi(__m128i a, int16_t c)
{
    return _mm_mulhi_epi16(a, _mm_set1_epi16(c));
}

// The column pass over the eight row results; `Lower` false when rows 4 to
// 7 of the input are zero, so that their row results are zero too (their
// rounders are below 1 << kIdctRowShift) and the terms that take them drop
// out: a saturating add or subtract of zero and mulhi of zero change nothing.
template <bool Lower>
inline void idct_columns(__m128i* out, __m128i x0, __m128i x1, __m128i x2, __m128i x3,
                         __m128i x4, __m128i x5, __m128i x6, __m128i x7)
{
    __m128i tp17, tm17, tp35, tm35, tm26, tp26, tp04, tm04;
    if constexpr (Lower) {
        tp17 = _mm_adds_epi16(x1, mulhi(x7, kIdctT1));
        tm17 = _mm_subs_epi16(mulhi(x1, kIdctT1), x7);
        tp35 = _mm_adds_epi16(_mm_adds_epi16(x3, mulhi(x5, kIdctT3)), x5);
        tm35 = _mm_subs_epi16(_mm_adds_epi16(x3, mulhi(x3, kIdctT3)), x5);
        tm26 = _mm_subs_epi16(mulhi(x2, kIdctT2), x6);
        tp26 = _mm_adds_epi16(x2, mulhi(x6, kIdctT2));
        tp04 = _mm_adds_epi16(x0, x4);
        tm04 = _mm_subs_epi16(x0, x4);
    } else {
        tp17 = x1;
        tm17 = mulhi(x1, kIdctT1);
        tp35 = x3;
        tm35 = _mm_adds_epi16(x3, mulhi(x3, kIdctT3));
        tm26 = mulhi(x2, kIdctT2);
        tp26 = x2;
        tp04 = x0;
        tm04 = x0;
    }
    const __m128i b0 = _mm_adds_epi16(tp17, tp35);
    const __m128i b3 = _mm_subs_epi16(tm17, tm35);
    const __m128i t1 = _mm_subs_epi16(tp17, tp35);
    const __m128i t2 = _mm_adds_epi16(tm17, tm35);
    const __m128i m1 = mulhi(_mm_adds_epi16(t1, t2), kIdctC4);
    const __m128i m2 = mulhi(_mm_subs_epi16(t1, t2), kIdctC4);
    const __m128i b1 = _mm_adds_epi16(m1, m1);
    const __m128i b2 = _mm_adds_epi16(m2, m2);
    const __m128i a0 = _mm_adds_epi16(tp04, tp26);
    const __m128i a3 = _mm_subs_epi16(tp04, tp26);
    const __m128i a1 = _mm_adds_epi16(tm04, tm26);
    const __m128i a2 = _mm_subs_epi16(tm04, tm26);

    out[0] = _mm_srai_epi16(_mm_adds_epi16(a0, b0), kIdctColumnShift);
    out[7] = _mm_srai_epi16(_mm_subs_epi16(a0, b0), kIdctColumnShift);
    out[1] = _mm_srai_epi16(_mm_adds_epi16(a1, b1), kIdctColumnShift);
    out[6] = _mm_srai_epi16(_mm_subs_epi16(a1, b1), kIdctColumnShift);
    out[2] = _mm_srai_epi16(_mm_adds_epi16(a2, b2), kIdctColumnShift);
    out[5] = _mm_srai_epi16(_mm_subs_epi16(a2, b2), kIdctColumnShift);
    out[3] = _mm_srai_epi16(_mm_adds_epi16(a3, b3), kIdctColumnShift);
    out[4] = _mm_srai_epi16(_mm_subs_epi16(a3, b3), kIdctColumnShift);
}

static_assert((kIdctRowRounder[4] >> kIdctRowShift) == 0 && (kIdctRowRounder[5] >> kIdctRowShift) == 0
                  && (kIdctRowRounder[6] >> kIdctRowShift) == 0
                  && (kIdctRowRounder[7] >> kIdctRowShift) == 0,
              "a zero row 4 to 7 must transform to zero");

// The transform of the block, its eight result rows in `out`.
[[gnu::always_inline]] inline void idct_block(const int16_t* block, __m128i* out)
{
    const __m128i* rows = reinterpret_cast<const __m128i*>(block);
    const __m128i x0 = idct_row(_mm_load_si128(rows + 0), kRows[0]);
    const __m128i x1 = idct_row(_mm_load_si128(rows + 1), kRows[1]);
    const __m128i x2 = idct_row(_mm_load_si128(rows + 2), kRows[2]);
    const __m128i x3 = idct_row(_mm_load_si128(rows + 3), kRows[3]);
    // Most coded blocks have no coefficient in their lower half.
    const __m128i r4 = _mm_load_si128(rows + 4), r5 = _mm_load_si128(rows + 5);
    const __m128i r6 = _mm_load_si128(rows + 6), r7 = _mm_load_si128(rows + 7);
    const __m128i any = _mm_or_si128(_mm_or_si128(r4, r5), _mm_or_si128(r6, r7));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF) {
        const __m128i zero = _mm_setzero_si128();
        idct_columns<false>(out, x0, x1, x2, x3, zero, zero, zero, zero);
        return;
    }
    idct_columns<true>(out, x0, x1, x2, x3, idct_row(r4, kRows[4]), idct_row(r5, kRows[5]),
                       idct_row(r6, kRows[6]), idct_row(r7, kRows[7]));
}

// Writes the result rows into the picture as the add routines do (a
// saturating 16-bit sum with the pixel, or with 128, packed to bytes with
// saturation) and clears the block.
template <bool kAdd>
inline void write_rows(const __m128i* values, int16_t* block, uint8_t* destination, int32_t stride)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    __m128i* rows = reinterpret_cast<__m128i*>(block);
    for (int row = 0; row < 8; row += 2) {
        uint8_t* line0 = destination + row * stride;
        uint8_t* line1 = line0 + stride;
        __m128i s0, s1;
        if constexpr (kAdd) {
            const __m128i p0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line0)), zero);
            const __m128i p1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line1)), zero);
            s0 = _mm_adds_epi16(p0, values[row]);
            s1 = _mm_adds_epi16(p1, values[row + 1]);
        } else {
            s0 = _mm_adds_epi16(values[row], bias);
            s1 = _mm_adds_epi16(values[row + 1], bias);
        }
        const __m128i packed = _mm_packus_epi16(s0, s1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line0), packed);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line1), _mm_srli_si128(packed, 8));
        _mm_store_si128(rows + row, zero);
        _mm_store_si128(rows + row + 1, zero);
    }
}

// True when coefficients 1 to 63 are all zero (block 16-byte aligned):
// eight aligned rows, coefficient 0 masked out of the first.
inline bool block_is_dc_only(const int16_t* block)
{
    const __m128i* rows = reinterpret_cast<const __m128i*>(block);
    __m128i any = _mm_and_si128(_mm_load_si128(rows), _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
    for (int i = 1; i < 8; ++i)
        any = _mm_or_si128(any, _mm_load_si128(rows + i));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) == 0xFFFF;
}

// The result rows of a block whose only coefficient is the DC: the closed
// form of mpeg2_idct_mmx_dc_lines, each line one value, in registers.
inline void dc_only_rows(int16_t dc, __m128i* out)
{
    // c = sat(8 x DC + 32): the 32-bit value packed to 16 bits with saturation.
    const __m128i wide = _mm_set1_epi32(8 * int32_t(dc) + 32);
    const __m128i c = _mm_packs_epi32(wide, wide);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i c_plus = _mm_adds_epi16(c, one);
    out[0] = _mm_srai_epi16(_mm_adds_epi16(c_plus, one), kIdctColumnShift);
    out[1] = out[2] = out[5] = out[6] = _mm_srai_epi16(c, kIdctColumnShift);
    out[3] = out[4] = _mm_srai_epi16(_mm_subs_epi16(c, one), kIdctColumnShift);
    out[7] = _mm_srai_epi16(_mm_subs_epi16(c_plus, one), kIdctColumnShift);
}

}  // namespace idct_mmx_sse2_parts
