/*
 * Turns decoded Y, U and V planes into bottom-up BGR images for previews, and routes the luma
 * filter and line averaging through the function table g_frame_output_dsp. frame_to_rgb24 and
 * frame_to_rgb32 both go through convert_picture. For 4:2:0 and 4:2:2 it first widens the chroma
 * into full-size temporary planes; for 4:2:0 it also fills the missing lines by averaging. It then
 * writes the two fields with convert_field. g_frame_output_dsp starts with the plain routines, and
 * the CpuTable callback replaces them with SSE2 versions when the flags allow. Each image comes
 * from malloc and goes back through frame_image_free.
 */
#include "engine/video/frame_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/cpu/cpu.h"

namespace {

// Q13 fixed-point BT.601 full-range coefficients (8192 = 1.0); constants, so
// a preview made before any decoding already has them.
constexpr int kYWeight = 8192;
// Half of 8192, so the later shift by 13 rounds to nearest instead of truncating.
constexpr int kRounding = 4096;
constexpr int kUToBlue = 14516;
constexpr int kUToGreen = -2819;
constexpr int kVToGreen = -5850;
constexpr int kVToRed = 11485;

// The allocations keep the spare bytes the image blocks always had.
constexpr size_t kRgb24Spare = 20;
constexpr size_t kRgb32Spare = 16;

// Clamps the shifted sums into 0..255, so out-of-gamut colours saturate instead of wrapping.
uint8_t clamp_channel(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// One pixel: y is Y for the 24-bit image and Y - 16 for the 32-bit one.
void convert_pixel(int y, int u_byte, int v_byte, uint8_t* bgr)
{
    const int u = u_byte - 128;
    const int v = v_byte - 128;
    // Example: y = 235 with u = v = 128 gives (8192 x 235 + 4096) >> 13 = 235 on all three
    // channels. A 32-bit Y byte of 255 arrives as 239, which gives the white of 239.
    const int base = kYWeight * y + kRounding;
    bgr[0] = clamp_channel((base + kUToBlue * u) >> 13);
    bgr[1] = clamp_channel((base + kUToGreen * u + kVToGreen * v) >> 13);
    bgr[2] = clamp_channel((base + kVToRed * v) >> 13);
}

// Converts the lines first_line, first_line + 2, ... into the bottom-up image.
void convert_field(const uint8_t* y_plane, const uint8_t* u_plane, const uint8_t* v_plane,
                   uint8_t* image, int width, int height, int first_line, int bytes_per_pixel,
                   int luma_offset)
{
    const size_t row_bytes = static_cast<size_t>(width) * bytes_per_pixel;
    // Stepping by two writes one field per call: first_line 0 gives the even lines and 1 gives the
    // odd lines.
    for (int line = first_line; line < height; line += 2) {
        const size_t at = static_cast<size_t>(line) * width;
        uint8_t* out = image + static_cast<size_t>(height - 1 - line) * row_bytes;
        for (int x = 0; x < width; ++x, out += bytes_per_pixel) {
            // U and V are indexed at full resolution, so they must be width x height planes;
            // convert_picture supplies upsampled copies for 4:2:0 and 4:2:2.
            convert_pixel(y_plane[at + x] - luma_offset, u_plane[at + x], v_plane[at + x], out);
            if (bytes_per_pixel == 4)
                out[3] = 0;
        }
    }
}

// The two passes of one conversion, odd lines first for 24 bits and even
// lines first for 32 bits, as the preview always ran them.
int convert_picture(const _FRAME_INFO& frame, uint8_t** image, int width, int height,
                    int chroma_format, int bytes_per_pixel)
{
    *image = nullptr;
    // *image is already null here, so a caller that receives 0 never holds a stale pointer.
    if (width <= 0 || height <= 0 || !frame.y || !frame.u || !frame.v)
        return 0;
    const size_t plane = static_cast<size_t>(width) * height;
    const size_t spare = bytes_per_pixel == 3 ? kRgb24Spare : kRgb32Spare;
    // Example: 720 x 480 at 3 bytes is 1036800 bytes plus 20 spare, 1036820 in all.
    auto* out = static_cast<uint8_t*>(std::malloc(plane * bytes_per_pixel + spare));
    if (!out)
        return 0;

    const uint8_t* u = frame.u;
    const uint8_t* v = frame.v;
    std::vector<uint8_t> u_full, v_full;
    // Any other format, such as 4:4:4, is read straight from the frame's planes.
    if (chroma_format == kChroma420 || chroma_format == kChroma422) {
        u_full.assign(plane, 0);
        v_full.assign(plane, 0);
        if (chroma_format == kChroma420) {
            frame_chroma_upsample_h(frame.u, frame.v, u_full.data(), v_full.data(), width, height / 2, 2);
            frame_interpolate_lines(u_full.data(), width, height / 2);
            frame_interpolate_lines(v_full.data(), width, height / 2);
            if (height % 2) {
                // The last line of an odd height has no chroma line of its own.
                const size_t last = plane - width;
                std::memcpy(&u_full[last], &u_full[last - width], width);
                std::memcpy(&v_full[last], &v_full[last - width], width);
            }
        } else {
            // 4:2:2 chroma has full height: only the width doubles.
            frame_chroma_upsample_h(frame.u, frame.v, u_full.data(), v_full.data(), width, height, 1);
        }
        u = u_full.data();
        v = v_full.data();
    }
    // The two fields write disjoint rows, so their order does not change the image.
    if (bytes_per_pixel == 3) {
        frame_rgb24_bottom_field(frame.y, u, v, out, width, height);
        frame_rgb24_top_field(frame.y, u, v, out, width, height);
    } else {
        frame_rgb32_top_field(frame.y, u, v, out, width, height);
        frame_rgb32_bottom_field(frame.y, u, v, out, width, height);
    }
    *image = out;
    return 1;
}

// Example with 6 chroma samples: output pairs 0 and 1 take the right-neighbour average, pair 2
// copies c[2], and pairs 3 to 5 average with the left neighbour. Each odd output is the sample
// itself.
void upsample_line(const uint8_t* c, uint8_t* out, int chroma_width)
{
    // With fewer than 4 samples, tail is 0: sample 0 is copied and the rest average to the left.
    const int tail = std::max(0, chroma_width - 4);
    for (int k = 0; k < tail; ++k) {
        out[2 * k] = static_cast<uint8_t>((c[k] + c[k + 1]) >> 1);
        out[2 * k + 1] = c[k];
    }
    for (int k = tail; k < chroma_width; ++k) {
        out[2 * k] = k == chroma_width - 4 || k == 0 ? c[k] : static_cast<uint8_t>((c[k - 1] + c[k]) >> 1);
        out[2 * k + 1] = c[k];
    }
}

}  // namespace

// Always starts from the plain routines, so a cleared SSE2 flag restores them.
void frame_output_dsp_fill(FrameOutputDsp* dsp, uint32_t cpu_flags)
{
    *dsp = frame_output_plain_dsp();
    if (cpu_flags & kCpuSse2)
        frame_output_sse2_dsp(dsp);
}

// Filled before the registration below runs (same file, earlier).
FrameOutputDsp g_frame_output_dsp = frame_output_plain_dsp();

namespace {
// The CPU table calls this with the processor's flags, which replaces the plain entries in the
// shared table.
const CpuTable kFrameOutputTable("frame_output", [](uint32_t flags) {
    frame_output_dsp_fill(&g_frame_output_dsp, flags);
});
}  // namespace

void frame_luma_filter(const uint8_t* source, uint8_t* target, size_t count, int gain, int offset)
{
    gain = std::clamp(gain, 0, 256);
    // Keeps the offset within int16_t, so the cast below does not wrap; 40000 becomes 32767.
    offset = std::clamp(offset, -32768, 32767);
    g_frame_output_dsp.luma_filter(source, target, count, static_cast<int16_t>(gain),
                                   static_cast<int16_t>(offset));
}

void frame_average_lines(const uint8_t* above, const uint8_t* below, uint8_t* out, size_t width)
{
    g_frame_output_dsp.average_lines(above, below, out, width);
}

void frame_interpolate_lines(uint8_t* plane, int width, int line_pairs)
{
    if (width <= 0 || line_pairs <= 0)
        return;
    const size_t stride = static_cast<size_t>(width);
    const auto& dsp = g_frame_output_dsp;
    for (int j = 0; j + 1 < line_pairs; ++j) {
        uint8_t* even = plane + 2 * j * stride;
        dsp.average_lines(even, even + 2 * stride, even + stride, stride);
    }
    uint8_t* last_even = plane + (2 * line_pairs - 2) * stride;
    std::memcpy(last_even + stride, last_even, stride);
}

void frame_chroma_upsample_h(const uint8_t* u_source, const uint8_t* v_source, uint8_t* u_target,
                             uint8_t* v_target, int width, int chroma_lines, int target_line_step)
{
    // A width of 1 gives no chroma samples, and the targets are left untouched.
    const int chroma_width = width / 2;
    if (chroma_width <= 0)
        return;
    for (int line = 0; line < chroma_lines; ++line) {
        const size_t in = static_cast<size_t>(line) * chroma_width;
        // With a step of 2, the odd target lines are left for frame_interpolate_lines.
        const size_t out = static_cast<size_t>(line) * target_line_step * width;
        upsample_line(u_source + in, u_target + out, chroma_width);
        upsample_line(v_source + in, v_target + out, chroma_width);
        // Example: width 721 has 360 chroma samples covering 720 columns, so column 720 copies
        // column 719.
        if (width % 2) {
            // An odd width repeats the last sample into the last column.
            u_target[out + width - 1] = u_target[out + width - 2];
            v_target[out + width - 1] = v_target[out + width - 2];
        }
    }
}

void frame_rgb24_top_field(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* image,
                           int width, int height)
{
    // The 24-bit image uses Y as it is, with no offset.
    convert_field(y, u, v, image, width, height, 0, 3, 0);
}

void frame_rgb24_bottom_field(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* image,
                              int width, int height)
{
    convert_field(y, u, v, image, width, height, 1, 3, 0);
}

// The 32-bit image takes 16 from Y without rescaling: the preview it feeds
// always showed white as 239.
void frame_rgb32_top_field(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* image,
                           int width, int height)
{
    convert_field(y, u, v, image, width, height, 0, 4, 16);
}

void frame_rgb32_bottom_field(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* image,
                              int width, int height)
{
    convert_field(y, u, v, image, width, height, 1, 4, 16);
}

int frame_to_rgb24(const _FRAME_INFO& frame, uint8_t** image, int width, int height, int chroma_format)
{
    return convert_picture(frame, image, width, height, chroma_format, 3);
}

int frame_to_rgb32(const _FRAME_INFO& frame, uint8_t** image, int width, int height, int chroma_format)
{
    return convert_picture(frame, image, width, height, chroma_format, 4);
}

// The images come from malloc in convert_picture, so they must be released here and not with
// delete.
void frame_image_free(uint8_t* image) { std::free(image); }
