// Macroblock prediction: which reference field predicts which part of the
// macroblock with which vector, per picture structure and motion type.
#include "engine/engine_globals.h"
#include "engine/video/motion.h"
#include "engine/video/motion_form.h"

namespace {

// Dual-prime scaling of a vector by 1/2 and 3/2 (ISO/IEC 13818-2 7.6.3.6).
int32_t dual_prime_half(int32_t v)
{
    return (v + (v > 0)) >> 1;
}

int32_t dual_prime_three_halves(int32_t v)
{
    return (3 * v + (v > 0)) >> 1;
}

class Predictor {
public:
    Predictor(const _MPEG2_STATE& state, McUnit unit)
        : state_(state), routines_(mc_block_routines(unit)) {}

    // One component prediction; the chrominance record follows from the
    // luminance one (vectors halved toward zero, 4:2:0 geometry).
    [[gnu::always_inline]] void predict(const _FRAME_STORE* source, int32_t source_field,
                                        int32_t destination_field, int32_t lx, int32_t lx2,
                                        int32_t h, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                        int32_t average) const
    {
        McParams p;
        p.source = source;
        p.source_field = source_field;
        p.destination_field = destination_field;
        p.lx = lx;
        p.lx2 = lx2;
        p.h = h;
        p.x = x;
        p.y = y;
        p.dx = dx;
        p.dy = dy;
        p.average = average;
        p.chroma_lx = lx / 2;
        p.chroma_lx2 = lx2 / 2;
        p.chroma_h = h / 2;
        p.chroma_x = x / 2;
        p.chroma_y = y / 2;
        p.chroma_dx = dx / 2;
        p.chroma_dy = dy / 2;
        mc_form_prediction_with(state_, p, routines_);
    }

    // Frame prediction in a frame picture: the top lines (lx = W, lx2 = 2W,
    // h = 8) and the bottom lines one line further interleave, so one pass
    // with lx = lx2 = W and h = 16 gives the same pixels as the two.
    void frame(const _FRAME_STORE* source, int32_t bx, int32_t by, const int32_t* mv,
               int32_t average) const
    {
        const int32_t w = state_.coded_width;
        predict(source, 0, 0, w, w, 16, bx, by, mv[0], mv[1], average);
    }

    // Field prediction of one field of a frame picture (8 field lines).
    void frame_field(const _FRAME_STORE* source, int32_t source_field, int32_t destination_field,
                     int32_t bx, int32_t by, int32_t dx, int32_t dy, int32_t average) const
    {
        const int32_t w2 = 2 * state_.coded_width;
        predict(source, source_field, destination_field, w2, w2, 8, bx, by / 2, dx, dy, average);
    }

    // Prediction of h lines of a field picture, starting y field lines down.
    void field(const _FRAME_STORE* source, int32_t source_field, int32_t h, int32_t bx,
               int32_t y, int32_t dx, int32_t dy, int32_t average) const
    {
        const int32_t w2 = 2 * state_.coded_width;
        predict(source, source_field, 0, w2, w2, h, bx, y, dx, dy, average);
    }

private:
    const _MPEG2_STATE& state_;
    const McBlockTable& routines_;
};

void forward_frame_picture(const _MPEG2_STATE& s, const Predictor& p, const McMacroblock& mb)
{
    const _FRAME_STORE* forward = &s.forward_frame;
    const auto& mvfs = mb.motion_vertical_field_select;
    if (mb.motion_type == kMotionFrame || !(mb.macroblock_type & kMbForward)) {
        p.frame(forward, mb.bx, mb.by, mb.PMV[0][0], 0);
    } else if (mb.motion_type == kMotionField) {
        p.frame_field(forward, mvfs[0][0], 0, mb.bx, mb.by, mb.PMV[0][0][0], mb.PMV[0][0][1] >> 1, 0);
        p.frame_field(forward, mvfs[1][0], 1, mb.bx, mb.by, mb.PMV[1][0][0], mb.PMV[1][0][1] >> 1, 0);
    } else if (mb.motion_type == kMotionDualPrime) {
        const int32_t mvx = mb.PMV[0][0][0];
        const int32_t mvy = mb.PMV[0][0][1] >> 1;
        int32_t dmv[2][2];
        mc_dual_prime_arith(s, dmv, mb.dmvector, mvx, mvy);
        p.frame_field(forward, 0, 0, mb.bx, mb.by, mvx, mvy, 0);
        p.frame_field(forward, 1, 0, mb.bx, mb.by, dmv[0][0], dmv[0][1], 1);
        p.frame_field(forward, 1, 1, mb.bx, mb.by, mvx, mvy, 0);
        p.frame_field(forward, 0, 1, mb.bx, mb.by, dmv[1][0], dmv[1][1], 1);
    } else {
        raise_fault(kFaultMotionType);
    }
}

void forward_field_picture(const _MPEG2_STATE& s, const Predictor& p, const McMacroblock& mb)
{
    const int32_t parity = s.picture_structure == kBottomField ? 1 : 0;
    const auto& mvfs = mb.motion_vertical_field_select;
    // The second field of a P frame may predict from the first field, which
    // the same store (backward_frame) holds.
    auto reference = [&](int n) -> const _FRAME_STORE* {
        if (s.picture_coding_type == kPictureP && s.second_field && mvfs[n][0] != parity)
            return &s.backward_frame;
        return &s.forward_frame;
    };
    if (mb.motion_type == kMotionField || !(mb.macroblock_type & kMbForward)) {
        p.field(reference(0), mvfs[0][0], 16, mb.bx, mb.by, mb.PMV[0][0][0], mb.PMV[0][0][1], 0);
    } else if (mb.motion_type == kMotion16x8) {
        p.field(reference(0), mvfs[0][0], 8, mb.bx, mb.by, mb.PMV[0][0][0], mb.PMV[0][0][1], 0);
        p.field(reference(1), mvfs[1][0], 8, mb.bx, mb.by + 8, mb.PMV[1][0][0], mb.PMV[1][0][1], 0);
    } else if (mb.motion_type == kMotionDualPrime) {
        const int32_t mvx = mb.PMV[0][0][0];
        const int32_t mvy = mb.PMV[0][0][1];
        int32_t dmv[2][2];
        mc_dual_prime_arith(s, dmv, mb.dmvector, mvx, mvy);
        const _FRAME_STORE* opposite = s.second_field ? &s.backward_frame : &s.forward_frame;
        p.field(&s.forward_frame, parity, 16, mb.bx, mb.by, mvx, mvy, 0);
        p.field(opposite, 1 - parity, 16, mb.bx, mb.by, dmv[0][0], dmv[0][1], 1);
    } else {
        raise_fault(kFaultMotionType);
    }
}

void backward_prediction(const _MPEG2_STATE& s, const Predictor& p, const McMacroblock& mb,
                         int32_t average)
{
    const _FRAME_STORE* backward = &s.backward_frame;
    const auto& mvfs = mb.motion_vertical_field_select;
    if (s.picture_structure == kFramePicture) {
        if (mb.motion_type == kMotionFrame) {
            p.frame(backward, mb.bx, mb.by, mb.PMV[0][1], average);
        } else {
            // Every other motion type, dual prime and 0 included, is taken as
            // field prediction here (no fault), as the forward table is not.
            p.frame_field(backward, mvfs[0][1], 0, mb.bx, mb.by, mb.PMV[0][1][0],
                          mb.PMV[0][1][1] >> 1, average);
            p.frame_field(backward, mvfs[1][1], 1, mb.bx, mb.by, mb.PMV[1][1][0],
                          mb.PMV[1][1][1] >> 1, average);
        }
        return;
    }
    if (mb.motion_type == kMotionField) {
        p.field(backward, mvfs[0][1], 16, mb.bx, mb.by, mb.PMV[0][1][0], mb.PMV[0][1][1], average);
    } else if (mb.motion_type == kMotion16x8) {
        p.field(backward, mvfs[0][1], 8, mb.bx, mb.by, mb.PMV[0][1][0], mb.PMV[0][1][1], average);
        p.field(backward, mvfs[1][1], 8, mb.bx, mb.by + 8, mb.PMV[1][1][0], mb.PMV[1][1][1],
                average);
    } else {
        raise_fault(kFaultMotionType);
    }
}

}  // namespace

void mc_dual_prime_arith(const _MPEG2_STATE& state, int32_t DMV[2][2], const int32_t dmvector[2],
                         int32_t mvx, int32_t mvy)
{
    if (state.picture_structure == kFramePicture) {
        if (state.top_field_first) {
            DMV[0][0] = dual_prime_half(mvx) + dmvector[0];
            DMV[0][1] = dual_prime_half(mvy) + dmvector[1] - 1;
            DMV[1][0] = dual_prime_three_halves(mvx) + dmvector[0];
            DMV[1][1] = dual_prime_three_halves(mvy) + dmvector[1] + 1;
        } else {
            DMV[0][0] = dual_prime_three_halves(mvx) + dmvector[0];
            DMV[0][1] = dual_prime_three_halves(mvy) + dmvector[1] - 1;
            DMV[1][0] = dual_prime_half(mvx) + dmvector[0];
            DMV[1][1] = dual_prime_half(mvy) + dmvector[1] + 1;
        }
        return;
    }
    DMV[0][0] = dual_prime_half(mvx) + dmvector[0];
    DMV[0][1] = dual_prime_half(mvy) + dmvector[1]
                + (state.picture_structure == kTopField ? -1 : 1);
    DMV[1][0] = DMV[0][0];
    DMV[1][1] = DMV[0][1];
}

void mc_predict(const _MPEG2_STATE& state, const McMacroblock& mb, McUnit unit)
{
    const Predictor predictor(state, unit);
    int32_t average = 0;
    if ((mb.macroblock_type & kMbForward) || state.picture_coding_type == kPictureP) {
        if (state.picture_structure == kFramePicture)
            forward_frame_picture(state, predictor, mb);
        else
            forward_field_picture(state, predictor, mb);
        // A following backward prediction averages with the forward one,
        // even when the forward part raised a fault.
        average = 1;
    }
    if (mb.macroblock_type & kMbBackward)
        backward_prediction(state, predictor, mb, average);
}

void mc_predict_sse(const _MPEG2_STATE& state, const McMacroblock& mb)
{
    mc_predict(state, mb, kMcUnitSse);
}

void mc_predict_mmx(const _MPEG2_STATE& state, const McMacroblock& mb)
{
    mc_predict(state, mb, kMcUnitMmx);
}
