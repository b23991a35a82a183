// SSE2 version of mpeg2_block_is_dc_only_c.
#include "engine/video/idct_mmx_sse2.h"
#include "engine/video/mpeg2_macroblock_idct.h"

// Delegates the whole test to idct_mmx_sse2_parts::block_is_dc_only.
bool mpeg2_block_is_dc_only_sse2(const int16_t* block)
{
    return idct_mmx_sse2_parts::block_is_dc_only(block);
}
