// The macroblock layer: modes, motion vectors, coded block pattern, the
// coefficient blocks, and the reconstruction of the macroblock in the picture.
#pragma once

#include <cstdint>

// The variable-length items: mpeg2_macroblock_type (_i, _p, _b),
// mpeg2_macroblock_address_increment, mpeg2_coded_block_pattern,
// mpeg2_motion_code, mpeg2_dmvector.
#include "engine/video/mpeg2_macroblock_vlc.h"
#include "engine/video/mpeg2_slice_state.h"

// Decodes one coded macroblock into the slice state and the coefficient
// blocks. 1 decoded; 0 on a fault (the blocks are then cleared).
int32_t mpeg2_decode_macroblock(Mpeg2SliceState& slice);

// A skipped macroblock: no blocks, DC predictors reset; in P pictures a zero
// vector, in B pictures the previous macroblock's directions and vectors.
void mpeg2_skipped_macroblock(Mpeg2SliceState& slice);

// macroblock_type, motion_type and dct_type with the derived modes.
void mpeg2_macroblock_modes(Mpeg2SliceState& slice, Mpeg2MacroblockModes& modes);


// Motion vectors of direction s (0 forward, 1 backward).
void mpeg2_motion_vectors(Mpeg2SliceState& slice, int32_t s, const Mpeg2MacroblockModes& modes,
                          int32_t h_r_size, int32_t v_r_size, int32_t dmv);
// One vector into pmv[2] (horizontal, vertical).
void mpeg2_motion_vector(int32_t* pmv, int32_t* dmvector, int32_t h_r_size, int32_t v_r_size,
                         int32_t dmv, int32_t mvscale, int32_t full_pel_vector);
void mpeg2_update_mv(int32_t& predictor, int32_t r_size, int32_t motion_code,
                     int32_t motion_residual, int32_t full_pel_vector);

// Zeroes the first count coefficient blocks.
void mpeg2_clear_blocks(int32_t count);

// Prediction, inverse transforms and adding of the macroblock at slice.MBA.
// Uncoded blocks are all zero and transform to zero under every IDCT, so
// only coded blocks are transformed and added; each is zeroed after use,
// which keeps every block clear for the next macroblock.
void mpeg2_reconstruct(Mpeg2SliceState& slice);

// Adds (add = 1, non-intra) or writes (add = 0, intra: value + 128) the
// blocks of `coded` (bit count - 1 - i for block i) at the macroblock at
// (bx, by), with the frame or field DCT line layout of dct_type. The planes
// are 4:2:0 (the set-up accepts no other chroma format): blocks 4 and 5 are
// Cb and Cr.
void mpeg2_add_block(int32_t count, int32_t coded, int32_t bx, int32_t by, int32_t dct_type,
                     int32_t add);
