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
    const int32_t cx = m.chroma_format == 3 ? bx : bx / 2;
    const int32_t cy = m.chroma_format == 1 ? by / 2 : by;
    for (int32_t i = 0; i < count; ++i) {
        if (!(coded & (1 << (count - 1 - i))))
            continue;
        const int32_t lower = (i & 2) >> 1;   // lower half of the macroblock
        if (i < 4) {
            const int32_t x = bx + 8 * (i & 1);
            int32_t line, step;
            if (!frame_picture) {
                line = 2 * (by + 8 * lower);
                step = 2 * w;
            } else if (dct_type) {
                line = by + lower;
                step = 2 * w;
            } else {
                line = by + 8 * lower;
                step = w;
            }
            write(m.block[i], m.current_frame.y + line * w + x, step);
            continue;
        }
        const int32_t x = cx + (i & 8);
        int32_t line, step;
        if (!frame_picture) {
            line = 2 * (cy + 8 * lower);
            step = 2 * c;
        } else if (dct_type && m.chroma_format != 1) {
            line = cy + lower;
            step = 2 * c;
        } else {
            line = cy + 8 * lower;
            step = c;
        }
        uint8_t* plane = (i & 1) ? m.current_frame.cr : m.current_frame.cb;
        write(m.block[i], plane + line * c + x, step);
    }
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
