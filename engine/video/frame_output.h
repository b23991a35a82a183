// Picture routines on planes of 8-bit samples: the luminance gain and offset
// filter and the line interpolation applied to every stored picture, chroma
// upsampling, and the conversion to a bottom-up 24-bit or 32-bit BGR image
// for previews.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/frame_info.h"

// target = clamp(((source x gain + 64) >> 7) + offset) for `count` bytes.
// Gain is limited to 0..256 so the product never wraps (gain 128 with
// offset 0 leaves the picture unchanged).
void frame_luma_filter(const uint8_t* source, uint8_t* target, size_t count, int gain, int offset);

// out = the truncated average of two lines, `width` bytes.
void frame_average_lines(const uint8_t* above, const uint8_t* below, uint8_t* out, size_t width);

// Replaces every odd line of a plane of `line_pairs` x 2 lines by the
// truncated average of its neighbours; the last line copies the one above.
void frame_interpolate_lines(uint8_t* plane, int width, int line_pairs);

// Doubles the width of `chroma_lines` lines of chroma (width / 2 samples)
// into lines 0, step, 2 x step ... of width-sized targets. The average with
// the right neighbour comes before each sample, and the last four samples
// average with their left neighbour instead: the preview's own phase.
void frame_chroma_upsample_h(const uint8_t* u_source, const uint8_t* v_source, uint8_t* u_target,
                             uint8_t* v_target, int width, int chroma_lines, int target_line_step);

// Full-resolution planes to the even (top) or odd (bottom) lines of a
// bottom-up BGR image: source line r becomes image row height - 1 - r.
void frame_rgb24_top_field(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* image,
                           int width, int height);
void frame_rgb24_bottom_field(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* image,
                              int width, int height);
void frame_rgb32_top_field(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* image,
                           int width, int height);
void frame_rgb32_bottom_field(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* image,
                              int width, int height);

// Converts a picture of the given chroma format (kChroma420/422/444) into a
// new image of width x height x 3 + 20 (24-bit) or x 4 + 16 (32-bit) bytes,
// freed with frame_image_free. Returns 1, or 0 for an empty size or when
// memory runs out.
int frame_to_rgb24(const _FRAME_INFO& frame, uint8_t** image, int width, int height, int chroma_format);
int frame_to_rgb32(const _FRAME_INFO& frame, uint8_t** image, int width, int height, int chroma_format);
void frame_image_free(uint8_t* image);

// The routines that have a SIMD version: the module's table (see
// engine/cpu/cpu.h), the plain versions overridden by SSE2 as the CPU flags
// allow.
struct FrameOutputDsp {
    void (*luma_filter)(const uint8_t* source, uint8_t* target, size_t count, int16_t gain,
                        int16_t offset);
    void (*average_lines)(const uint8_t* above, const uint8_t* below, uint8_t* out, size_t width);
};
void frame_output_dsp_fill(FrameOutputDsp* dsp, uint32_t cpu_flags);
extern FrameOutputDsp g_frame_output_dsp;
FrameOutputDsp frame_output_plain_dsp();
// Overrides with the SSE2 versions; true.
bool frame_output_sse2_dsp(FrameOutputDsp* dsp);
