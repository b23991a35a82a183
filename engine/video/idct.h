// The four interchangeable 8x8 inverse DCTs of the video decoder. Each works
// in place on 64 signed 16-bit coefficients in raster order (row by row),
// 64-byte aligned, and leaves 64 signed 16-bit values there.
//
// idct_mmx and idct_sse are the same 16-bit fixed-point transform (Intel
// AP-922 row tables, saturating column pass) and give identical results;
// both run on the routine of the video decoder's SIMD table (mpeg2_dsp.h). idct_float is the fast flow graph in doubles rounded to nearest;
// idct_ref the direct matrix product rounded half up. The two floating-point
// transforms clamp their output to -256..255, the fixed-point one does not.
#pragma once

#include <cstdint>

// The IDCT choices of the title decoder's open; 3 is no transform (the open
// fails with it). The choice also selects the prediction unit: the SSE unit
// with IDCT_SSE, the MMX unit with the others.
enum IdctChoice : int32_t {
    IDCT_MMX = 0,
    IDCT_REFERENCE = 1,
    IDCT_FLOAT = 2,
    IDCT_SSE = 4,
};

// An in-place 8x8 inverse transform.
using IdctFunction = void (*)(int16_t* block);

void idct_mmx(int16_t* block);
void idct_sse(int16_t* block);
void idct_float(int16_t* block);
void idct_ref(int16_t* block);

// Table set-up of the floating-point transforms (run by mpeg2_decoder_init;
// repeating it is harmless).
void idct_float_init();
void idct_ref_init();

// The plain model of the fixed-point transform, and its SSE2 version. Both
// give identical results for every input, saturation and wrap-around
// included; tests and benchmarks call them directly.
void idct_mmx_c(int16_t* block);
void idct_mmx_sse2(int16_t* block);
// For processors with AVX2 (the row pass two rows at a time); identical too.
void idct_mmx_avx2(int16_t* block);

// The floating-point transforms' shortcut: true (and coefficient 63 zeroed)
// when the block is zero but for a coefficient 63 of 0 or 1.
bool idct_block_is_empty(int16_t* block);

// The transform of an IDCT choice, or null for a value that is no choice
// (3 and anything else but 0, 1, 2, 4).
IdctFunction idct_for_choice(int32_t choice);
