// Macroblock decoding: modes, quantiser, motion vectors, coded block
// pattern and coefficient blocks (MPEG-1 and MPEG-2 syntax).
#include "engine/video/mpeg2_macroblock.h"

#include "engine/demux/bit_reader.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_coeff.h"
#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_picture_state.h"

namespace {

// f_code is 4 bits (3 in MPEG-1); 0 is forbidden and would make the
// predictor's range shift and the residual's read length negative, so it
// ends the slice like an invalid motion code.
bool valid_r_size(int32_t r_size)
{
    return r_size >= 0 && r_size <= 14;
}

void reset_motion_predictors(Mpeg2SliceState& slice)
{
    for (auto& vector : slice.mb.PMV)
        for (auto& direction : vector)
            direction[0] = direction[1] = 0;
}

// P pictures: no forward motion means a zero vector; frame prediction in a
// frame picture, else field prediction from the field of the same parity.
// `both_directions`: a skipped macroblock sets the backward field select too.
void no_motion_prediction(McMacroblock& mb, bool reset_vectors, bool both_directions)
{
    const _MPEG2_STATE& m = g_mpeg2;
    if (reset_vectors) {
        mb.PMV[0][0][0] = mb.PMV[0][0][1] = 0;
        mb.PMV[1][0][0] = mb.PMV[1][0][1] = 0;
    }
    if (m.picture_structure == kFramePicture) {
        mb.motion_type = kMotionFrame;
        return;
    }
    mb.motion_type = kMotionField;
    const int32_t bottom = m.picture_structure == kBottomField ? 1 : 0;
    mb.motion_vertical_field_select[0][0] = bottom;
    if (both_directions)
        mb.motion_vertical_field_select[0][1] = bottom;
}

void read_vectors(Mpeg2SliceState& slice, int32_t s, const Mpeg2MacroblockModes& modes, int32_t dmv)
{
    const _MPEG2_STATE& m = g_mpeg2;
    if (m.mpeg2) {
        const int32_t h_r_size = m.f_code[s][0] - 1;
        const int32_t v_r_size = m.f_code[s][1] - 1;
        if (!valid_r_size(h_r_size) || !valid_r_size(v_r_size)) {
            raise_fault(kFaultMotionCode);
            return;
        }
        mpeg2_motion_vectors(slice, s, modes, h_r_size, v_r_size, dmv);
        return;
    }
    const int32_t r_size = (s == 0 ? m.forward_f_code : m.backward_f_code) - 1;
    if (!valid_r_size(r_size)) {
        raise_fault(kFaultMotionCode);
        return;
    }
    mpeg2_motion_vector(slice.mb.PMV[0][s], slice.mb.dmvector, r_size, r_size, 0, 0,
                        s == 0 ? m.full_pel_forward_vector : m.full_pel_backward_vector);
}

}  // namespace

void mpeg2_macroblock_modes(Mpeg2SliceState& slice, Mpeg2MacroblockModes& modes)
{
    const _MPEG2_STATE& m = g_mpeg2;
    McMacroblock& mb = slice.mb;
    // macroblock_type (up to 6 bits), motion_type (2) and dct_type (1) come
    // from one look at the next 32 bits and are dropped together.
    const uint32_t bits = ps_show_bits(32);
    const Mpeg2VlcEntry type = mpeg2_macroblock_type_entry(m.picture_coding_type, bits);
    mb.macroblock_type = type.value;
    if (type.length == 0)
        raise_fault(kFaultMacroblockType);
    int32_t used = type.length;
    if (g_fault) {
        ps_flush_bits(used);
        return;
    }
    const bool frame_picture = m.picture_structure == kFramePicture;
    if (mb.macroblock_type & (kMbForward | kMbBackward)) {
        if (frame_picture && m.frame_pred_frame_dct) {
            mb.motion_type = kMotionFrame;
        } else {
            mb.motion_type = int32_t((bits << used) >> 30);
            used += 2;
        }
    } else if ((mb.macroblock_type & kMbIntra) && m.concealment_motion_vectors) {
        mb.motion_type = frame_picture ? kMotionFrame : kMotionField;
    }
    if (frame_picture) {
        modes.motion_vector_count = mb.motion_type == kMotionField ? 2 : 1;
        modes.mv_format = mb.motion_type == kMotionFrame ? 1 : 0;
    } else {
        modes.motion_vector_count = mb.motion_type == kMotion16x8 ? 2 : 1;
        modes.mv_format = 0;
    }
    modes.dmv = mb.motion_type == kMotionDualPrime ? 1 : 0;
    modes.mvscale = (modes.mv_format == 0 && frame_picture) ? 1 : 0;
    slice.dct_type = 0;
    if (frame_picture && !m.frame_pred_frame_dct
        && (mb.macroblock_type & (kMbIntra | kMbPattern))) {
        slice.dct_type = int32_t((bits << used) >> 31);
        used += 1;
    }
    ps_flush_bits(used);
}

void mpeg2_update_mv(int32_t& predictor, int32_t r_size, int32_t motion_code,
                     int32_t motion_residual, int32_t full_pel_vector)
{
    const int32_t lim = 16 << r_size;
    int32_t v = full_pel_vector ? predictor >> 1 : predictor;
    if (motion_code > 0) {
        v += ((motion_code - 1) << r_size) + motion_residual + 1;
        if (v >= lim)
            v -= 2 * lim;
    } else if (motion_code < 0) {
        v -= ((-motion_code - 1) << r_size) + motion_residual + 1;
        if (v < -lim)
            v += 2 * lim;
    }
    predictor = full_pel_vector ? v * 2 : v;
}

namespace {

// One vector component: motion_code, sign and residual taken in one step
// from the next 32 bits (a code with its sign has at most 11 bits, a
// residual at most 14), and the predictor updated. An invalid code raises
// the fault, consumes nothing and counts as 0.
[[gnu::always_inline]] inline void motion_component(int32_t& predictor, int32_t r_size,
                                                    int32_t full_pel_vector)
{
    const uint32_t bits = ps_show_bits(32);
    const Mpeg2VlcEntry e = mpeg2_motion_code_entry(bits);
    if (e.length == 0) [[unlikely]] {
        raise_fault(kFaultMotionCode);
        return;
    }
    const int32_t code = e.value;
    // Two shifts, so that r_size 0 gives 0.
    const int32_t after_code = int32_t(((bits << e.length) >> 1) >> (31 - r_size));
    const int32_t residual = code ? after_code : 0;
    ps_flush_bits(e.length + (code ? r_size : 0));
    mpeg2_update_mv(predictor, r_size, code, residual, full_pel_vector);
}

[[gnu::always_inline]] inline void motion_vector(int32_t* pmv, int32_t* dmvector,
                                                 int32_t h_r_size, int32_t v_r_size, int32_t dmv,
                                                 int32_t mvscale, int32_t full_pel_vector)
{
    motion_component(pmv[0], h_r_size, full_pel_vector);
    if (dmv)
        dmvector[0] = mpeg2_dmvector();
    // Field vectors of a frame picture are kept in frame units (doubled).
    if (mvscale)
        pmv[1] >>= 1;
    motion_component(pmv[1], v_r_size, full_pel_vector);
    if (mvscale)
        pmv[1] *= 2;
    if (dmv)
        dmvector[1] = mpeg2_dmvector();
}

}  // namespace

void mpeg2_motion_vector(int32_t* pmv, int32_t* dmvector, int32_t h_r_size, int32_t v_r_size,
                         int32_t dmv, int32_t mvscale, int32_t full_pel_vector)
{
    motion_vector(pmv, dmvector, h_r_size, v_r_size, dmv, mvscale, full_pel_vector);
}

void mpeg2_motion_vectors(Mpeg2SliceState& slice, int32_t s, const Mpeg2MacroblockModes& modes,
                          int32_t h_r_size, int32_t v_r_size, int32_t dmv)
{
    McMacroblock& mb = slice.mb;
    auto& mvfs = mb.motion_vertical_field_select;
    if (modes.motion_vector_count == 1) {
        if (modes.mv_format == 0 && !dmv)
            mvfs[0][s] = mvfs[1][s] = int32_t(ps_get_bits(1));
        motion_vector(mb.PMV[0][s], mb.dmvector, h_r_size, v_r_size, dmv, modes.mvscale, 0);
        mb.PMV[1][s][0] = mb.PMV[0][s][0];
        mb.PMV[1][s][1] = mb.PMV[0][s][1];
        return;
    }
    mvfs[0][s] = int32_t(ps_get_bits(1));
    motion_vector(mb.PMV[0][s], mb.dmvector, h_r_size, v_r_size, dmv, modes.mvscale, 0);
    mvfs[1][s] = int32_t(ps_get_bits(1));
    motion_vector(mb.PMV[1][s], mb.dmvector, h_r_size, v_r_size, dmv, modes.mvscale, 0);
}

int32_t mpeg2_decode_macroblock(Mpeg2SliceState& slice)
{
    _MPEG2_STATE& m = g_mpeg2;
    McMacroblock& mb = slice.mb;
    Mpeg2MacroblockModes modes;
    mpeg2_macroblock_modes(slice, modes);
    if (g_fault)
        return 0;
    const int32_t type = mb.macroblock_type;
    const bool intra = (type & kMbIntra) != 0;
    const bool concealment = intra && m.concealment_motion_vectors;

    if (type & kMbQuant)
        m.quantiser_scale = mpeg2_quantiser_scale(int32_t(ps_get_bits(5)));

    if ((type & kMbForward) || concealment) {
        read_vectors(slice, 0, modes, modes.dmv);
        if (g_fault)
            return 0;
    }
    if (type & kMbBackward) {
        read_vectors(slice, 1, modes, 0);
        if (g_fault)
            return 0;
    }
    // The concealment vectors only update the predictors.
    if (concealment)
        ps_flush_bits(1);

    const int32_t count = m.block_count;
    int32_t pattern;
    if (type & kMbPattern) {
        pattern = mpeg2_coded_block_pattern();
        if (m.chroma_format == 2)
            pattern = (pattern << 2) | int32_t(ps_get_bits(2));
        else if (m.chroma_format == 3)
            pattern = (pattern << 6) | int32_t(ps_get_bits(6));
        if (g_fault)
            return 0;
    } else {
        pattern = intra ? (1 << count) - 1 : 0;
    }
    slice.coded_block_pattern = pattern;

    // The blocks are clear here: every block is zeroed after it is added,
    // and on a fault below.
    if (m.mpeg2) {
        mpeg2_coded_blocks(count, pattern, intra, slice.dc_dct_pred);
    } else {
        for (int32_t i = 0; i < count && !g_fault; ++i) {
            if (!(pattern & (1 << (count - 1 - i))))
                continue;
            if (intra)
                mpeg2_intra_block_mpeg1(i, slice.dc_dct_pred);
            else
                mpeg2_non_intra_block_mpeg1(i);
        }
    }
    if (g_fault) {
        mpeg2_clear_blocks(count);
        return 0;
    }

    if (!intra)
        slice.dc_dct_pred[0] = slice.dc_dct_pred[1] = slice.dc_dct_pred[2] = 0;
    if (intra && !m.concealment_motion_vectors)
        reset_motion_predictors(slice);
    if (m.picture_coding_type == kPictureP && !intra && !(type & kMbForward))
        no_motion_prediction(mb, true, false);

    Mpeg2DecodeStats& stats = g_mpeg2_picture.stats;
    ++stats.macroblocks;
    if (intra)
        ++stats.intra;
    else
        ++stats.motion_type[m.picture_structure == kFramePicture ? 0 : 1][mb.motion_type & 3];
    return 1;
}

void mpeg2_skipped_macroblock(Mpeg2SliceState& slice)
{
    const _MPEG2_STATE& m = g_mpeg2;
    McMacroblock& mb = slice.mb;
    // The blocks are already clear (see mpeg2_decode_macroblock).
    slice.coded_block_pattern = 0;
    slice.dc_dct_pred[0] = slice.dc_dct_pred[1] = slice.dc_dct_pred[2] = 0;
    no_motion_prediction(mb, m.picture_coding_type == kPictureP, true);
    // A skipped B macroblock repeats the previous macroblock's directions
    // and vectors; only the intra bit goes.
    mb.macroblock_type &= ~kMbIntra;
    ++g_mpeg2_picture.stats.skipped;
}
