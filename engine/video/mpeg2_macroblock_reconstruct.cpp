// Reconstruction of a macroblock: prediction, inverse transforms of the
// coded blocks, and adding them into the picture.
#include <algorithm>

#include "engine/video/mpeg2_macroblock.h"
#include "engine/video/mpeg2_dsp.h"
#include "engine/video/mpeg2_macroblock_add.h"
#include "engine/video/mpeg2_macroblock_idct.h"

void mpeg2_clear_blocks(int32_t count)
{
    for (int32_t i = 0; i < count && i < kMpeg2BlockBuffers; ++i)
        std::fill_n(g_mpeg2.block[i], 64, int16_t(0));
}

namespace {

// Where block i of the macroblock at (bx, by) goes, and its line step: the
// frame or field DCT line layout of dct_type; the planes are 4:2:0 (the
// set-up accepts no other chroma format), blocks 4 and 5 Cb and Cr.
struct BlockPlaces {
    uint8_t* destination[6];
    int32_t stride[6];
};

BlockPlaces block_places(int32_t bx, int32_t by, int32_t dct_type)
{
    const _MPEG2_STATE& m = g_mpeg2;
    const int32_t w = m.coded_width;
    const int32_t c = m.chroma_width;
    const bool frame_picture = m.picture_structure == kFramePicture;
    // Luminance: first line, lines down to blocks 2 and 3, line step.
    // Field pictures count frame lines from the field's first line.
    int32_t line, lower, step;
    if (!frame_picture) {
        line = 2 * by;
        lower = 16;
        step = 2 * w;
    } else if (dct_type) {
        line = by;
        lower = 1;
        step = 2 * w;
    } else {
        line = by;
        lower = 8;
        step = w;
    }
    BlockPlaces p;
    uint8_t* luma = m.current_frame.y + line * w + bx;
    for (int32_t i = 0; i < 4; ++i) {
        p.destination[i] = luma + ((i & 2) ? lower * w : 0) + 8 * (i & 1);
        p.stride[i] = step;
    }
    const int32_t chroma_line = frame_picture ? by / 2 : by;
    const int32_t offset = chroma_line * c + bx / 2;
    p.destination[4] = m.current_frame.cb + offset;
    p.destination[5] = m.current_frame.cr + offset;
    p.stride[4] = p.stride[5] = frame_picture ? c : 2 * c;
    return p;
}

}  // namespace

void mpeg2_add_block(int32_t count, int32_t coded, int32_t bx, int32_t by, int32_t dct_type,
                     int32_t add)
{
    const Mpeg2AddRoutines& routines = mpeg2_add_routines();
    const Mpeg2AddFn write = add ? routines.add : routines.put;
    const BlockPlaces places = block_places(bx, by, dct_type);
    mpeg2_each_coded_block(count, coded, 6, [&](int32_t i) {
        write(g_mpeg2.block[i], places.destination[i], places.stride[i]);
        return true;
    });
}

void mpeg2_reconstruct(Mpeg2SliceState& slice)
{
    _MPEG2_STATE& m = g_mpeg2;
    McMacroblock& mb = slice.mb;
    mb.bx = 16 * (slice.MBA % m.mb_width);
    mb.by = 16 * (slice.MBA / m.mb_width);
    const bool intra = (mb.macroblock_type & kMbIntra) != 0;
    if (!intra)
        mc_predict(m, mb, m.idct_choice == IDCT_SSE ? kMcUnitSse : kMcUnitMmx);
    const int32_t coded = slice.coded_block_pattern;
    if (!coded)
        return;
    const int32_t count = m.block_count;
    // The fixed-point transform writes its result into the picture in the
    // same step (its SIMD versions take the DC-only closed form themselves);
    // the floating-point ones transform, then add.
    if (m.idct_choice != IDCT_MMX && m.idct_choice != IDCT_SSE) {
        mpeg2_each_coded_block(count, coded, kMpeg2BlockBuffers, [&](int32_t i) {
            mpeg2_transform_block(m.block[i]);
            return true;
        });
        mpeg2_add_block(count, coded, mb.bx, mb.by, slice.dct_type, intra ? 0 : 1);
        return;
    }
    const BlockPlaces places = block_places(mb.bx, mb.by, slice.dct_type);
    const Mpeg2AddRoutines& routines = g_mpeg2_dsp.idct_mmx_write;
    const Mpeg2AddFn transform_write = intra ? routines.put : routines.add;
    mpeg2_each_coded_block(count, coded, 6, [&](int32_t i) {
        transform_write(m.block[i], places.destination[i], places.stride[i]);
        return true;
    });
}
