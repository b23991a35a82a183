// The inverse transform of one coded block, with an exact shortcut for the
// fixed-point transform: a block whose only non-zero coefficient is the DC
// (the commonest coded block) has a closed-form result under idct_mmx.
#pragma once

#include <cstdint>

// True when coefficients 1 to 63 are all zero (block 16-byte aligned): the
// plain model, its SSE2 version, and the one the CPU flags chose.
bool mpeg2_block_is_dc_only_c(const int16_t* block);
bool mpeg2_block_is_dc_only_sse2(const int16_t* block);
bool mpeg2_block_is_dc_only(const int16_t* block);

// idct_mmx of a block holding only coefficient 0, without the transform:
// the row pass leaves c = sat(8 x DC + 32) in row 0 and the rounders 1, 1
// in rows 1 and 2; the column pass then gives, every column alike,
//   line 0: sat(sat(c + 1) + 1) >> 6      lines 1, 2, 5, 6: c >> 6
//   line 7: sat(sat(c + 1) - 1) >> 6      lines 3, 4: sat(c - 1) >> 6
// (sat: saturation to 16 bits, as the transform's additions saturate).
void mpeg2_idct_mmx_dc_only(int16_t* block);
// The eight line values of that closed form (every column alike).
void mpeg2_idct_mmx_dc_lines(int16_t dc, int16_t* lines);

// Transforms the block with the session's IDCT choice.
void mpeg2_transform_block(int16_t* block);
