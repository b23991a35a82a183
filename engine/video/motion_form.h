// Forming one component prediction: routine choice, field offsets and the
// clamping of vectors that point outside the reference plane. Inline, so
// that the macroblock prediction folds each prediction mode's constants
// into it and calls the block routines without a record in memory.
#pragma once

#include "engine/video/motion.h"

namespace mc_form_detail {

inline int32_t floor_div(int32_t a, int32_t b)   // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

inline int32_t ceil_div(int32_t a, int32_t b)    // b > 0
{
    return -floor_div(-a, b);
}

// One plane of a reference store as the block routine will read it.
struct PlaneRead {
    int32_t stride;        // line length of the plane
    int32_t lines;         // lines allocated
    int32_t field_offset;  // bytes added for the bottom field
    int32_t width;         // 16 or 8
};

// The rare part of clamp_into_plane: a vector that reaches outside, moved to
// the nearest position inside (out of line, so the common case stays small).
[[gnu::noinline]] inline bool clamp_outside(const PlaneRead& plane, int32_t lx, int32_t lx2,
                                            int32_t h, int32_t x, int32_t y, int32_t& dx,
                                            int32_t& dy)
{
    const int32_t half_x = dx & 1;
    const int32_t half_y = dy & 1;
    int32_t sx = x + (dx >> 1);
    int32_t sy = y + (dy >> 1);
    const int32_t last_start = plane.stride * (plane.lines - 1);
    const int32_t max_x = plane.stride - plane.width - half_x;
    const int32_t min_y = ceil_div(-plane.field_offset, lx);
    const int32_t max_y = floor_div(last_start - plane.field_offset - lx2 * (h - 1) - lx * half_y, lx);
    if (max_x < 0 || max_y < min_y)
        return false;
    sx = sx < 0 ? 0 : (sx > max_x ? max_x : sx);
    sy = sy < min_y ? min_y : (sy > max_y ? max_y : sy);
    dx = 2 * (sx - x) + half_x;
    dy = 2 * (sy - y) + half_y;
    return true;
}

// Moves (x + dx/2, y + dy/2) to the nearest position whose reads all stay in
// the plane, keeping the half-pel flags. False when no position fits (a
// plane smaller than the block), in which case nothing is predicted.
[[gnu::always_inline]] inline bool clamp_into_plane(const PlaneRead& plane, int32_t lx,
                                                    int32_t lx2, int32_t h, int32_t x,
                                                    int32_t y, int32_t& dx, int32_t& dy)
{
    const int32_t half_x = dx & 1;
    const int32_t half_y = dy & 1;
    const int32_t sx = x + (dx >> 1);
    const int32_t sy = y + (dy >> 1);
    // Rows start at field_offset + lx * sy + lx2 * k (+ lx for the half-pel
    // row); every start must leave a whole line inside the plane. Offsets
    // and lx are whole lines, so comparing the first and last start is exact.
    // 64-bit: a damaged stream's vector may be far outside any plane.
    const int32_t last_start = plane.stride * (plane.lines - 1);
    const int32_t max_x = plane.stride - plane.width - half_x;
    const int64_t first = plane.field_offset + int64_t(lx) * sy;
    const int64_t last = first + int64_t(lx2) * (h - 1) + int64_t(lx) * half_y;
    if (sx >= 0 && sx <= max_x && first >= 0 && last <= last_start) [[likely]]
        return true;
    return clamp_outside(plane, lx, lx2, h, x, y, dx, dy);
}

inline int routine_index(int32_t average, int32_t dx, int32_t dy)
{
    return 4 * (average ? 1 : 0) + 2 * (dx & 1) + (dy & 1);
}

}  // namespace mc_form_detail

// mc_form_prediction with the unit's block routines given.
[[gnu::always_inline]] inline void mc_form_prediction_with(const _MPEG2_STATE& state,
                                                           const McParams& p,
                                                           const McBlockTable& routines)
{
    using namespace mc_form_detail;
    const int32_t luma_field = p.lx2 / 2;
    const int32_t chroma_field = p.lx2 / 4;
    const _FRAME_STORE& out = state.current_frame;

    const PlaneRead luma{state.coded_width, state.store_luma_lines,
                         p.source_field ? luma_field : 0, 16};
    int32_t dx = p.dx, dy = p.dy;
    if (clamp_into_plane(luma, p.lx, p.lx2, p.h, p.x, p.y, dx, dy))
        routines.wide16[routine_index(p.average, dx, dy)](
            p.source->y + luma.field_offset, out.y + (p.destination_field ? luma_field : 0), p.lx,
            p.lx2, p.h, p.x, p.y, dx, dy);

    // Cb and Cr share the geometry, so one clamping serves both.
    const PlaneRead chroma{state.chroma_width, state.store_chroma_lines,
                           p.source_field ? chroma_field : 0, 8};
    dx = p.chroma_dx;
    dy = p.chroma_dy;
    if (!clamp_into_plane(chroma, p.chroma_lx, p.chroma_lx2, p.chroma_h, p.chroma_x, p.chroma_y, dx, dy))
        return;
    const int32_t chroma_out = p.destination_field ? chroma_field : 0;
    routines.chroma[routine_index(p.average, dx, dy)](
        p.source->cb + chroma.field_offset, p.source->cr + chroma.field_offset, out.cb + chroma_out,
        out.cr + chroma_out, p.chroma_lx, p.chroma_lx2, p.chroma_h, p.chroma_x, p.chroma_y, dx, dy);
}
