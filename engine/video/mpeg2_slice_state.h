// Working state of the slice in progress: macroblock address, DC and motion
// vector predictors and the current macroblock's modes. Lives from one slice
// start to the next; mpeg2_slice_start resets what a slice resets.
#pragma once

#include <cstdint>

#include "engine/video/motion.h"

struct Mpeg2SliceState {
    int32_t MBA = 0;       // address of the current macroblock in the picture (or field)
    int32_t MBAinc = 0;    // 1: the next macroblock is coded; more: skipped ones come first
    int32_t dc_dct_pred[3] = {};   // Y, Cb, Cr
    // macroblock_type, motion_type, PMV, motion_vertical_field_select,
    // dmvector and the macroblock's position, as the prediction reads them.
    McMacroblock mb;
    int32_t dct_type = 0;
    int32_t coded_block_pattern = 0;   // bit (block_count - 1 - i): block i coded
};

// Modes derived from macroblock_type and motion_type.
struct Mpeg2MacroblockModes {
    int32_t motion_vector_count = 1;
    int32_t mv_format = 1;   // 0 field vectors, 1 frame vectors
    int32_t dmv = 0;         // dual prime
    int32_t mvscale = 0;     // field vectors in a frame picture
};

// Calls visit(i) for each block i that `pattern` marks coded (bit count - 1
// - i), in block order, while visit returns true; block numbers stay below
// `limit`. One step per coded block, not per block.
template <typename Visit>
inline void mpeg2_each_coded_block(int32_t count, int32_t pattern, int32_t limit, Visit visit)
{
    uint32_t rest = uint32_t(pattern) & ((1u << count) - 1);
    if (count > limit)
        rest &= ~((1u << (count - limit)) - 1);
    while (rest) {
        const int32_t bit = 31 - __builtin_clz(rest);
        rest &= ~(1u << bit);
        if (!visit(count - 1 - bit))
            return;
    }
}
