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

// The coded MPEG-2 blocks of one macroblock (block i when bit count - 1 - i
// of `pattern` is set), intra or not, as the calls above would decode them
// one by one, stopping after the block that raises a fault; the bit
// reader's state is taken into registers once for all of them.
void mpeg2_coded_blocks(int32_t count, int32_t pattern, bool intra, int32_t* dc_dct_pred);

// DC differentials; an invalid size code raises fault 1 and gives 0.
int32_t mpeg2_dc_luma_diff();
int32_t mpeg2_dc_chroma_diff();

// Builds the coefficient look-up tables (run by mpeg2_decoder_init): Tables
// B.14 and B.15 by the next 11 bits, so that a code of up to 10 bits and its
// sign bit come from one look, and the longer codes (below 0x0200 in the
// next 16 bits, the same in both tables) directly by 16 bits. They hold the
// entries of the 65536-entry table and stay in the first-level cache.
void mpeg2_build_dct_vlc_table();
