// Motion-compensated prediction of one macroblock into the picture being
// decoded (ISO/IEC 13818-2 section 7.6: frame, field, 16x8 and dual-prime
// prediction; forward, backward and averaged; MPEG-1 frame prediction).
//
// Two units with the same logic: the SSE unit (used with IDCT_SSE) and the
// MMX unit (with the other transforms); they differ only in the rounding of
// their block routines (engine/video/mc_block.h).
//
// Vectors that point outside the reference are clamped into it: the block
// is read from the nearest position whose pixels, half-pel neighbours
// included, all lie inside the reference plane (edge emulation). Conforming
// streams never need it, so their prediction is unchanged.
#pragma once

#include <cstdint>

#include "engine/video/mc_block.h"
#include "engine/video/mpeg2_state.h"

// macroblock_type bits.
enum : int32_t {
    kMbIntra = 1,
    kMbPattern = 2,
    kMbBackward = 4,
    kMbForward = 8,
    kMbQuant = 16,
};

// motion_type values: frame pictures 1 field, 2 frame, 3 dual prime;
// field pictures 1 field, 2 16x8, 3 dual prime.
enum : int32_t {
    kMotionField = 1,
    kMotionFrame = 2,
    kMotion16x8 = 2,
    kMotionDualPrime = 3,
};

// Fault of a motion type that has no prediction in this picture structure.
constexpr int32_t kFaultMotionType = 5;

// The arguments of one component prediction (the unit's parameter record).
struct McParams {
    const _FRAME_STORE* source = nullptr;   // reference store
    int32_t source_field = 0;               // 1: its bottom field
    int32_t destination_field = 0;          // 1: the bottom field of current_frame
    int32_t lx = 0;       // bytes between lines read as vertically adjacent
    int32_t lx2 = 0;      // bytes between successive predicted lines
    int32_t h = 0;        // lines (16 or 8 for luminance)
    int32_t x = 0, y = 0; // top-left of the block in the addressed field or frame
    int32_t dx = 0, dy = 0;   // vector, half-pel units
    int32_t average = 0;      // 1: average with what the destination holds
    int32_t chroma_lx = 0, chroma_lx2 = 0, chroma_h = 0;
    int32_t chroma_x = 0, chroma_y = 0, chroma_dx = 0, chroma_dy = 0;
};

// The inputs of one macroblock's prediction, as the slice decoder keeps them.
struct McMacroblock {
    int32_t bx = 0, by = 0;   // luminance position; by in field lines for field pictures
    int32_t macroblock_type = 0;
    int32_t motion_type = 0;
    int32_t PMV[2][2][2] = {};                          // [vector][forward/backward][h/v]
    int32_t motion_vertical_field_select[2][2] = {};    // [vector][forward/backward]
    int32_t dmvector[2] = {};
};

// Writes the prediction of the macroblock into state.current_frame; raises
// kFaultMotionType for a motion type with no prediction (the forward part
// then writes nothing, the backward part still runs).
void mc_predict_sse(const _MPEG2_STATE& state, const McMacroblock& mb);
void mc_predict_mmx(const _MPEG2_STATE& state, const McMacroblock& mb);
void mc_predict(const _MPEG2_STATE& state, const McMacroblock& mb, McUnit unit);

// The dual-prime vectors of the opposite parity: DMV[k] = {horizontal,
// vertical}. mvx, mvy: the vector given (vertical in field units).
void mc_dual_prime_arith(const _MPEG2_STATE& state, int32_t DMV[2][2], const int32_t dmvector[2],
                         int32_t mvx, int32_t mvy);
inline void mc_dual_prime_arith_sse(const _MPEG2_STATE& state, int32_t DMV[2][2],
                                    const int32_t dmvector[2], int32_t mvx, int32_t mvy)
{
    mc_dual_prime_arith(state, DMV, dmvector, mvx, mvy);
}
inline void mc_dual_prime_arith_mmx(const _MPEG2_STATE& state, int32_t DMV[2][2],
                                    const int32_t dmvector[2], int32_t mvx, int32_t mvy)
{
    mc_dual_prime_arith(state, DMV, dmvector, mvx, mvy);
}

// Predicts the luminance block and both chrominance blocks of one record.
void mc_form_prediction(const _MPEG2_STATE& state, const McParams& params, McUnit unit);
inline void mc_form_prediction_sse(const _MPEG2_STATE& state, const McParams& params)
{
    mc_form_prediction(state, params, kMcUnitSse);
}
inline void mc_form_prediction_mmx(const _MPEG2_STATE& state, const McParams& params)
{
    mc_form_prediction(state, params, kMcUnitMmx);
}
