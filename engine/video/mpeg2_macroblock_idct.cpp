#include "engine/video/mpeg2_macroblock_idct.h"

#include <cstring>
#include <emmintrin.h>

#include "engine/video/mpeg2_state.h"

namespace {

int32_t saturate16(int32_t v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

}  // namespace

bool mpeg2_block_is_dc_only_c(const int16_t* block)
{
    for (int i = 1; i < 64; ++i)
        if (block[i])
            return false;
    return true;
}

bool mpeg2_block_is_dc_only_sse2(const int16_t* block)
{
    // The blocks are 64-byte aligned: eight aligned rows, coefficient 0
    // masked out of the first.
    const __m128i* rows = reinterpret_cast<const __m128i*>(block);
    __m128i any = _mm_and_si128(_mm_load_si128(rows), _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
    for (int i = 1; i < 8; ++i)
        any = _mm_or_si128(any, _mm_load_si128(rows + i));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) == 0xFFFF;
}

bool mpeg2_block_is_dc_only(const int16_t* block)
{
#if defined(LUMADRA_SCALAR_ONLY)
    return mpeg2_block_is_dc_only_c(block);
#else
    return mpeg2_block_is_dc_only_sse2(block);
#endif
}

void mpeg2_idct_mmx_dc_only(int16_t* block)
{
    const int32_t c = saturate16(8 * int32_t(block[0]) + 32);
    const int32_t c_plus = saturate16(c + 1);
    const int16_t lines[8] = {
        int16_t(saturate16(c_plus + 1) >> 6), int16_t(c >> 6), int16_t(c >> 6),
        int16_t(saturate16(c - 1) >> 6),      int16_t(saturate16(c - 1) >> 6),
        int16_t(c >> 6),                      int16_t(c >> 6),
        int16_t(saturate16(c_plus - 1) >> 6),
    };
    for (int line = 0; line < 8; ++line)
        for (int col = 0; col < 8; ++col)
            block[8 * line + col] = lines[line];
}

void mpeg2_transform_block(int16_t* block)
{
    const int32_t choice = g_mpeg2.idct_choice;
    if ((choice == IDCT_MMX || choice == IDCT_SSE) && mpeg2_block_is_dc_only(block)) {
        mpeg2_idct_mmx_dc_only(block);
        return;
    }
    g_mpeg2.idct(block);
}
