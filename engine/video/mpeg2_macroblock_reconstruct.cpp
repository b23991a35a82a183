// Reconstruction of a macroblock: prediction, inverse transforms of the
// coded blocks, and adding them into the picture.
#include <algorithm>

#include "engine/video/mpeg2_macroblock.h"
#include "engine/video/mpeg2_macroblock_add.h"
#include "engine/video/mpeg2_macroblock_idct.h"

void mpeg2_clear_blocks(int32_t count)
{
    for (int32_t i = 0; i < count && i < kMpeg2BlockBuffers; ++i)
        std::fill_n(g_mpeg2.block[i], 64, int16_t(0));
}

void mpeg2_add_block(int32_t count, int32_t coded, int32_t bx, int32_t by, int32_t dct_type,
                     int32_t add)
{
    _MPEG2_STATE& m = g_mpeg2;
    const Mpeg2AddRoutines& routines = mpeg2_add_routines();
    const Mpeg2AddFn write = add ? routines.add : routines.put;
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
    const int32_t shift = count - 1;
    uint8_t* luma = m.current_frame.y + line * w + bx;
    for (int32_t i = 0; i < 4; ++i)
        if (coded & (1 << (shift - i)))
            write(m.block[i], luma + ((i & 2) ? lower * w : 0) + 8 * (i & 1), step);
    if (!(coded & (3 << (shift - 5))))
        return;
    const int32_t chroma_line = frame_picture ? by / 2 : by;
    const int32_t chroma_step = frame_picture ? c : 2 * c;
    const int32_t offset = chroma_line * c + bx / 2;
    if (coded & (1 << (shift - 4)))
        write(m.block[4], m.current_frame.cb + offset, chroma_step);
    if (coded & (1 << (shift - 5)))
        write(m.block[5], m.current_frame.cr + offset, chroma_step);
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
    for (int32_t i = 0; i < count; ++i)
        if (coded & (1 << (count - 1 - i)))
            mpeg2_transform_block(m.block[i]);
    mpeg2_add_block(count, coded, mb.bx, mb.by, slice.dct_type, intra ? 0 : 1);
}
