// The block routines of the two prediction units. Each predicts one block
// of 16 (luminance) or 8 (chrominance) pixels per line from a reference
// plane into the picture being decoded:
//   s = source + lx * (y + (dy >> 1)) + x + (dx >> 1)   (shifts round toward -inf)
//   d = destination + lx * y + x
// then for each of h lines, pixel i from a = s[i], a' = s[i + 1],
// b = s[lx + i], b' = s[lx + i + 1] and the destination pixel p, followed by
// s += lx2, d += lx2.
//
// Routine index = 4 x average + 2 x (dx & 1) + (dy & 1):
//   0 put (copy)  1 put_v  2 put_h  3 put_hv  4 avg  5 avg_v  6 avg_h  7 avg_hv
// By name, the 16-wide MMX routines are mc_put16_mmx ...
// mc_avg16_hv_mmx and the 8-wide ones mc_put8_mmx ... mc_avg8_hv_mmx; the
// SSE unit's carry the suffix _sse.
//
// The MMX unit computes ISO/IEC 13818-2's averages exactly; the SSE unit
// nests rounding-up byte averages and differs from it only where both
// half-pel flags are set (its result can then be 1 larger).
#pragma once

#include <cstdint>

enum McUnit : int32_t {
    kMcUnitSse = 0,   // with IDCT_SSE
    kMcUnitMmx = 1,   // with IDCT_MMX, IDCT_FLOAT and IDCT_REFERENCE
};

using McBlockFn = void (*)(const uint8_t* source, uint8_t* destination,
                           int32_t lx, int32_t lx2, int32_t h,
                           int32_t x, int32_t y, int32_t dx, int32_t dy);

// Cb and Cr of one prediction in one call: the planes share the vectors and
// the shape, so the SIMD versions predict both in the halves of one
// register. Same formulas as wide8 on each plane.
using McChromaFn = void (*)(const uint8_t* source_cb, const uint8_t* source_cr,
                            uint8_t* destination_cb, uint8_t* destination_cr,
                            int32_t lx, int32_t lx2, int32_t h,
                            int32_t x, int32_t y, int32_t dx, int32_t dy);

struct McBlockTable {
    McBlockFn wide16[8];    // luminance, by routine index
    McBlockFn wide8[8];     // chrominance
    McChromaFn chroma[8];   // both chrominance planes
};

// The plain C++ models of a unit's sixteen routines: the pixel formulas
// above, one pixel at a time.
const McBlockTable& mc_block_models(McUnit unit);

// The SSE2 versions; identical results to the models for every input.
const McBlockTable& mc_block_sse2(McUnit unit);

// The routines the decoder calls: the ones the CPU flags chose (the video
// decoder's table, mpeg2_dsp.h).
const McBlockTable& mc_block_routines(McUnit unit);
