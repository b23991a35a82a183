// The video decoder's SIMD table (see engine/cpu/cpu.h): the inverse
// transform, the block tests and adds, and the prediction block routines,
// filled with the plain models and overridden as the CPU flags allow.
#pragma once

#include <cstdint>

#include "engine/video/idct.h"
#include "engine/video/mc_block.h"
#include "engine/video/mpeg2_macroblock_add.h"

struct Mpeg2Dsp {
    IdctFunction idct_mmx;                            // IDCT_MMX and IDCT_SSE
    bool (*block_is_dc_only)(const int16_t* block);
    Mpeg2AddRoutines add;
    Mpeg2AddRoutines idct_mmx_write;                  // idct_mmx, then add or put
    McBlockTable mc[2];                               // by McUnit
};
void mpeg2_dsp_fill(Mpeg2Dsp* dsp, uint32_t cpu_flags);
extern Mpeg2Dsp g_mpeg2_dsp;
