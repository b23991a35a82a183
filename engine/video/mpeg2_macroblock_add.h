// Adding one transformed 8x8 block into the picture. Each routine also
// zeroes the block it consumed, so the blocks are clear for the next
// macroblock without a separate clearing pass.
#pragma once

#include <cstdint>

// block: 64 values, row by row; destination: the block's first pixel;
// stride: bytes from one of its lines to the next.
using Mpeg2AddFn = void (*)(int16_t* block, uint8_t* destination, int32_t stride);

struct Mpeg2AddRoutines {
    Mpeg2AddFn add;   // non-intra: p = clamp(p + value)
    Mpeg2AddFn put;   // intra: p = clamp(value + 128)
};

// The plain models: the sum is formed as a saturated signed 16-bit value and
// then clamped to 0..255.
const Mpeg2AddRoutines& mpeg2_add_models();
// The SSE2 versions; identical results.
const Mpeg2AddRoutines& mpeg2_add_sse2();
// The ones the CPU flags chose (the video decoder's table, mpeg2_dsp.h).
const Mpeg2AddRoutines& mpeg2_add_routines();

// The fixed-point transform (idct_mmx) and then add or put, in one step: the
// models (idct_mmx_c, then the models above) and the SSE2 versions, which
// write the transform's result rows straight from registers.
const Mpeg2AddRoutines& idct_mmx_write_models();
const Mpeg2AddRoutines& idct_mmx_write_sse2();
const Mpeg2AddRoutines& idct_mmx_write_avx2();
