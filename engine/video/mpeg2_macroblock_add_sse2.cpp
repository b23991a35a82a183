// SSE2 versions of adding a block: two lines per step, the pixels widened
// to 16 bits, a saturating add, and a saturating pack back to bytes.
#include <emmintrin.h>

#include "engine/video/mpeg2_macroblock_add.h"

namespace {

// Handles two lines per step, loading 8 bytes of each. The pixels are widened to 16-bit lanes and
// added to one 8-coefficient row with signed saturation. The two sums are packed into 16 bytes,
// then the coefficient rows are zeroed. Rows are read and written with aligned 16-byte accesses,
// so the block must be 16-byte aligned.
void add_sse2(int16_t* block, uint8_t* destination, int32_t stride)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i* rows = reinterpret_cast<__m128i*>(block);
    for (int row = 0; row < 8; row += 2) {
        uint8_t* line0 = destination + row * stride;
        uint8_t* line1 = line0 + stride;
        const __m128i p0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line0)), zero);
        const __m128i p1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line1)), zero);
        const __m128i s0 = _mm_adds_epi16(p0, _mm_load_si128(rows + row));
        const __m128i s1 = _mm_adds_epi16(p1, _mm_load_si128(rows + row + 1));
        // Unsigned saturation clamps each sum to 0..255, e.g. 300 becomes 255 and -5 becomes 0;
        // the low 8 bytes hold line0 and the high 8 hold line1.
        const __m128i packed = _mm_packus_epi16(s0, s1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line0), packed);
        // Shifting right by 8 bytes moves line1's pixels into the low half for the 8-byte store.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line1), _mm_srli_si128(packed, 8));
        _mm_store_si128(rows + row, zero);
        _mm_store_si128(rows + row + 1, zero);
    }
}

// Same two-line pattern as add_sse2, but the destination is only written. The 128 bias is added
// with saturation before the pack clamps to 0..255.
void put_sse2(int16_t* block, uint8_t* destination, int32_t stride)
{
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    __m128i* rows = reinterpret_cast<__m128i*>(block);
    for (int row = 0; row < 8; row += 2) {
        uint8_t* line0 = destination + row * stride;
        const __m128i s0 = _mm_adds_epi16(_mm_load_si128(rows + row), bias);
        const __m128i s1 = _mm_adds_epi16(_mm_load_si128(rows + row + 1), bias);
        const __m128i packed = _mm_packus_epi16(s0, s1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line0), packed);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line0 + stride), _mm_srli_si128(packed, 8));
        _mm_store_si128(rows + row, zero);
        _mm_store_si128(rows + row + 1, zero);
    }
}

constexpr Mpeg2AddRoutines kSse2{add_sse2, put_sse2};

}  // namespace

const Mpeg2AddRoutines& mpeg2_add_sse2()
{
    return kSse2;
}
