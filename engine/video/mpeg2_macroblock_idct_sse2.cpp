// SSE2 version of mpeg2_block_is_dc_only_c.
#include <emmintrin.h>

#include "engine/video/mpeg2_macroblock_idct.h"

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
