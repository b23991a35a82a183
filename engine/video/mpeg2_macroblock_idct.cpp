/*
 * Tests a block for DC-only coefficients and computes the fixed-point transform's closed form for
 * such blocks. Also routes each block to the IDCT the session chose.
 */
#include "engine/video/mpeg2_macroblock_idct.h"

#include "engine/video/mpeg2_dsp.h"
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

bool mpeg2_block_is_dc_only(const int16_t* block)
{
    return g_mpeg2_dsp.block_is_dc_only(block);
}

void mpeg2_idct_mmx_dc_lines(int16_t dc, int16_t* lines)
{
    const int32_t c = saturate16(8 * int32_t(dc) + 32);
    const int32_t c_plus = saturate16(c + 1);
    lines[0] = int16_t(saturate16(c_plus + 1) >> 6);
    lines[1] = lines[2] = lines[5] = lines[6] = int16_t(c >> 6);
    lines[3] = lines[4] = int16_t(saturate16(c - 1) >> 6);
    lines[7] = int16_t(saturate16(c_plus - 1) >> 6);
}

void mpeg2_idct_mmx_dc_only(int16_t* block)
{
    int16_t lines[8];
    mpeg2_idct_mmx_dc_lines(block[0], lines);
    for (int line = 0; line < 8; ++line)
        for (int col = 0; col < 8; ++col)
            block[8 * line + col] = lines[line];
}

void mpeg2_transform_block(int16_t* block)
{
    const int32_t choice = g_mpeg2.idct_choice;
    // Only the MMX and SSE choices use the closed form; it matches idct_mmx alone, so other
    // transforms always run in full.
    if (choice == IDCT_MMX || choice == IDCT_SSE) {
        if (g_mpeg2_dsp.block_is_dc_only(block))
            mpeg2_idct_mmx_dc_only(block);
        else
            g_mpeg2_dsp.idct_mmx(block);
        return;
    }
    g_mpeg2.idct(block);
}
