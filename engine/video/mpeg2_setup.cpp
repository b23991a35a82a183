// Session life of the video decoder: reset at open, set-up after the first
// sequence header, release at close.
#include "engine/video/mpeg2_setup.h"

#include <new>

#include "engine/engine_globals.h"
#include "engine/video/idct.h"
#include "engine/video/mpeg2_coeff.h"
#include "engine/video/mpeg2_state.h"
#include "engine/video/mpeg2_tables.h"

namespace {

// Black in 8-bit video levels: the stores start as a black picture, so a
// prediction from a missing reference or a slice cut short by an error shows
// black, not leftover memory.
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kBlackChroma = 128;

int32_t round_up(int32_t value, int32_t step)
{
    return (value + step - 1) / step * step;
}

bool allocate_stores(_MPEG2_STATE& s)
{
    const size_t luma = size_t(s.coded_width) * size_t(s.store_luma_lines);
    const size_t chroma = size_t(s.chroma_width) * size_t(s.store_chroma_lines);
    _FRAME_STORE* stores[3] = {&s.forward_frame, &s.backward_frame, &s.auxiliary_frame};
    try {
        for (int i = 0; i < 3; ++i) {
            std::vector<uint8_t>& memory = s.store_memory[i];
            memory.assign(luma + 2 * chroma, kBlackChroma);
            std::fill(memory.begin(), memory.begin() + ptrdiff_t(luma), kBlackLuma);
            stores[i]->y = memory.data();
            stores[i]->cb = memory.data() + luma;
            stores[i]->cr = memory.data() + luma + chroma;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    s.current_frame = s.backward_frame;
    return true;
}

}  // namespace

void mpeg2_start_session()
{
    _MPEG2_STATE& s = g_mpeg2;
    s.mpeg2 = 0;
    static_cast<Mpeg2PictureFields&>(s) = Mpeg2PictureFields{};
    static_cast<Mpeg2SliceFields&>(s) = Mpeg2SliceFields{};
    static_cast<Mpeg2SessionCounters&>(s) = Mpeg2SessionCounters{};
}

int mpeg2_select_idct(int32_t choice)
{
    const IdctFunction idct = idct_for_choice(choice);
    if (!idct)
        return 0;
    g_mpeg2.idct_choice = choice;
    g_mpeg2.idct = idct;
    return 1;
}

void mpeg2_decoder_init()
{
    _MPEG2_STATE& s = g_mpeg2;
    mpeg2_decoder_free();
    if (s.mpeg2 == 0) {
        s.progressive_sequence = 1;
        s.progressive_frame = 1;
        s.picture_structure = kFramePicture;
        s.frame_pred_frame_dct = 1;
        s.chroma_format = 1;
    }
    // Only 4:2:0 is decoded: the block buffers, the prediction and the
    // frame output all assume it. A zero or huge size, a forbidden or
    // reserved frame rate and a failed allocation end the open as well.
    const bool valid = s.chroma_format == 1 && s.horizontal_size > 0 && s.vertical_size > 0 &&
                       s.horizontal_size <= kMpeg2MaxWidth && s.vertical_size <= kMpeg2MaxHeight &&
                       s.frame_rate_code >= 1 && s.frame_rate_code <= 8 && s.frame_rate > 0;
    if (!valid) {
        raise_fault(kFaultVideoSetup);
        return;
    }

    Mpeg2GeometryFields& g = s;
    g.mb_width = (s.horizontal_size + 15) / 16;
    g.mb_height = (s.mpeg2 && !s.progressive_sequence) ? 2 * ((s.vertical_size + 31) / 32)
                                                       : (s.vertical_size + 15) / 16;
    g.coded_width = 16 * g.mb_width;
    g.coded_height = 16 * g.mb_height;
    g.chroma_width = g.coded_width / 2;
    g.chroma_height = g.coded_height / 2;
    g.block_count = kBlocksPerMacroblock[s.chroma_format];
    // Field pictures address mb_height / 2 rows of macroblocks per field:
    // rounding the planes up to whole macroblock rows of both fields keeps
    // an odd mb_height inside them.
    g.store_luma_lines = s.mpeg2 ? round_up(g.coded_height, 32) : g.coded_height;
    g.store_chroma_lines = g.store_luma_lines / 2;
    if (!allocate_stores(s)) {
        mpeg2_decoder_free();
        raise_fault(kFaultVideoSetup);
        return;
    }
    for (auto& block : g.block)
        for (int16_t& v : block)
            v = 0;

    idct_ref_init();
    idct_float_init();
    mpeg2_build_dct_vlc_table();
    g.initialised = 1;
}

void mpeg2_decoder_free()
{
    static_cast<Mpeg2GeometryFields&>(g_mpeg2) = Mpeg2GeometryFields{};
}
