// Coefficient decoding of one 8x8 block: DC differentials (Tables B.12 and
// B.13 of ISO/IEC 13818-2), run/level codes (Tables B.14 and B.15) with the
// MPEG-1 and MPEG-2 escapes, and dequantisation into g_mpeg2.block[i], which
// the caller has cleared. Errors raise fault 1; the caller checks g_fault
// after every block.
#pragma once

#include <cstdint>

// i: block number in the macroblock (0-3 luminance, then Cb and Cr
// alternately). dc_dct_pred: the slice's three DC predictors (Y, Cb, Cr).
void mpeg2_intra_block(int32_t i, int32_t* dc_dct_pred);
void mpeg2_non_intra_block(int32_t i);
void mpeg2_intra_block_mpeg1(int32_t i, int32_t* dc_dct_pred);
void mpeg2_non_intra_block_mpeg1(int32_t i);

// DC differentials; an invalid size code raises fault 1 and gives 0.
int32_t mpeg2_dc_luma_diff();
int32_t mpeg2_dc_chroma_diff();

// Builds the coefficient look-up tables (run by mpeg2_decoder_init): Table
// B.14 by the next 16 bits, split at 0x0200 into two small tables that stay
// in the first-level cache (the same entries as one 65536-entry table, and
// measurably faster), and Table B.15 by the top 10 bits.
void mpeg2_build_dct_vlc_table();
