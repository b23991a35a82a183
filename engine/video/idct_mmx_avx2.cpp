// AVX2 version of the 16-bit fixed-point IDCT: the row pass two rows to a
// register (each 128-bit lane does exactly the SSE2 row's operations with
// its row's constants), the column pass and the writing as in SSE2, so the
// results are identical to idct_mmx_c for every input.
#include <immintrin.h>

#include "engine/video/idct.h"
#include "engine/video/idct_mmx_sse2.h"
#include "engine/video/mpeg2_macroblock_add.h"

using namespace idct_mmx_sse2_parts;

namespace {

// The constants of rows r (low lane) and r + 1 (high lane).
struct alignas(32) AvxRowPair {
    int16_t even04[16];
    int16_t even26[16];
    int16_t odd15[16];
    int16_t odd37[16];
    int32_t rounder[8];
};

constexpr AvxRowPair make_pair(const SseRowConstants& a, const SseRowConstants& b)
{
    AvxRowPair p{};
    for (int i = 0; i < 8; ++i) {
        p.even04[i] = a.even04[i];
        p.even04[8 + i] = b.even04[i];
        p.even26[i] = a.even26[i];
        p.even26[8 + i] = b.even26[i];
        p.odd15[i] = a.odd15[i];
        p.odd15[8 + i] = b.odd15[i];
        p.odd37[i] = a.odd37[i];
        p.odd37[8 + i] = b.odd37[i];
    }
    for (int i = 0; i < 4; ++i) {
        p.rounder[i] = a.rounder[i];
        p.rounder[4 + i] = b.rounder[i];
    }
    return p;
}

alignas(32) constexpr std::array<AvxRowPair, 4> kPairs = {
    make_pair(kRows[0], kRows[1]), make_pair(kRows[2], kRows[3]),
    make_pair(kRows[4], kRows[5]), make_pair(kRows[6], kRows[7])};

[[gnu::target("avx2")]] inline __m256i load256(const void* p)
{
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}

// idct_row on both lanes.
[[gnu::target("avx2")]] inline __m256i idct_row_pair(__m256i x, const AvxRowPair& k)
{
    const __m256i pairs = _mm256_unpacklo_epi16(x, _mm256_srli_si256(x, 8));
    const __m256i x04 = _mm256_shuffle_epi32(pairs, 0x00);
    const __m256i x15 = _mm256_shuffle_epi32(pairs, 0x55);
    const __m256i x26 = _mm256_shuffle_epi32(pairs, 0xAA);
    const __m256i x37 = _mm256_shuffle_epi32(pairs, 0xFF);
    const __m256i even = _mm256_add_epi32(_mm256_madd_epi16(x04, load256(k.even04)),
                                          _mm256_madd_epi16(x26, load256(k.even26)));
    const __m256i odd = _mm256_add_epi32(_mm256_madd_epi16(x15, load256(k.odd15)),
                                         _mm256_madd_epi16(x37, load256(k.odd37)));
    const __m256i rounded = _mm256_add_epi32(even, load256(k.rounder));
    const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(rounded, odd), kIdctRowShift);
    const __m256i hi = _mm256_srai_epi32(_mm256_sub_epi32(rounded, odd), kIdctRowShift);
    return _mm256_shufflehi_epi16(_mm256_packs_epi32(lo, hi), 0x1B);
}

[[gnu::target("avx2")]] inline void idct_block_avx2(const int16_t* block, __m128i* out)
{
    const __m256i y01 = idct_row_pair(load256(block), kPairs[0]);
    const __m256i y23 = idct_row_pair(load256(block + 16), kPairs[1]);
    const __m128i x0 = _mm256_castsi256_si128(y01), x1 = _mm256_extracti128_si256(y01, 1);
    const __m128i x2 = _mm256_castsi256_si128(y23), x3 = _mm256_extracti128_si256(y23, 1);
    // Most coded blocks have no coefficient in their lower half.
    const __m256i r45 = load256(block + 32), r67 = load256(block + 48);
    const __m256i any = _mm256_or_si256(r45, r67);
    if (_mm256_testz_si256(any, any)) {
        const __m128i zero = _mm_setzero_si128();
        idct_columns<false>(out, x0, x1, x2, x3, zero, zero, zero, zero);
        return;
    }
    const __m256i y45 = idct_row_pair(r45, kPairs[2]);
    const __m256i y67 = idct_row_pair(r67, kPairs[3]);
    idct_columns<true>(out, x0, x1, x2, x3, _mm256_castsi256_si128(y45),
                       _mm256_extracti128_si256(y45, 1), _mm256_castsi256_si128(y67),
                       _mm256_extracti128_si256(y67, 1));
}

// True when coefficients 1 to 63 are all zero: four rows pairs, coefficient
// 0 masked out of the first.
[[gnu::target("avx2")]] inline bool dc_only_avx2(const int16_t* block)
{
    const __m256i first = _mm256_and_si256(load256(block), _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1,
                                                                             -1, -1, -1, -1, -1, -1, -1, -1));
    const __m256i any = _mm256_or_si256(_mm256_or_si256(first, load256(block + 16)),
                                        _mm256_or_si256(load256(block + 32), load256(block + 48)));
    return _mm256_testz_si256(any, any);
}

// A block holding only its DC takes the closed form, which gives the
// transform's result.
template <bool kAdd>
[[gnu::target("avx2")]] void transform_write(int16_t* block, uint8_t* destination, int32_t stride)
{
    // Each road writes from its own rows, so that they stay in registers.
    if (dc_only_avx2(block)) {
        __m128i values[8];
        dc_only_rows(block[0], values);
        write_rows<kAdd>(values, block, destination, stride);
        return;
    }
    __m128i values[8];
    idct_block_avx2(block, values);
    write_rows<kAdd>(values, block, destination, stride);
}

}  // namespace

[[gnu::target("avx2")]] void idct_mmx_avx2(int16_t* block)
{
    __m128i values[8];
    idct_block_avx2(block, values);
    __m128i* rows = reinterpret_cast<__m128i*>(block);
    for (int row = 0; row < 8; ++row)
        _mm_store_si128(rows + row, values[row]);
}

const Mpeg2AddRoutines& idct_mmx_write_avx2()
{
    static constexpr Mpeg2AddRoutines kRoutines{transform_write<true>, transform_write<false>};
    return kRoutines;
}
