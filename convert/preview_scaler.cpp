/*
 * Builds the scaling records for a video preview and copies or scales the Y, U and V planes into
 * preview-sized planes. SetupPreviewScaler picks the mode, works out the used source area (the
 * crop rectangle in mode 4) and fills one record for luma and one for chroma, halved for 4:2:0 or
 * 4:2:2. MakePreviewPlanes sizes black output planes from those records, and CropLetterbox then
 * copies the band unscaled or runs BicubicScale on each plane, filling the rows outside the band.
 * BuildBicubicTable fills BicubicTable from a cubic kernel.
 */
#include "convert/preview_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/frame_info.h"

uint16_t BicubicTable[kBicubicTableSize];

namespace {

// The constants of the horizontal letterbox sums are single-precision
// values, so the first column and the step come out as they always did.
constexpr double kFourThirds = double(1.33333f);
constexpr double kOneThird = double(0.333333f);

// Called with the chosen mode, so modes 3 and 4 get 1.0; e.g. 1.32 with a band mode puts the
// picture band from 0.16 h to 0.84 h.
double factor_of(int aspect_mode)
{
    switch (aspect_mode) {
    case 0:
        return 1.32;
    case 1:
        return 1.16;
    default:
        return 1.0;
    }
}

// Modes 0 to 2 draw the picture in a band between filled rows.
bool is_band_mode(int aspect_mode) { return aspect_mode >= 0 && aspect_mode <= 2; }

// DVD-Video pictures are shown at 4:3 or 16:9; a display aspect nearer the
// first is taken as 4:3 (MPEG-1 sample aspects come out near, not at, it).
constexpr double kWideFrom = (4.0 / 3.0 + 16.0 / 9.0) / 2;

// An empty or reversed range writes nothing.
void fill_rows(uint8_t* target, int width, int from, int to, uint8_t fill)
{
    if (to > from)
        std::memset(target + size_t(from) * width, fill, size_t(to - from) * width);
}

}  // namespace

// A band mode with a 4:3 display aspect becomes mode 3, the full picture; e.g. aspect 1.36 is
// below kWideFrom (about 1.556) and gives 3, while 1.78 keeps the mode. An aspect of 0 or below
// does not count as 4:3.
int PreviewScaleMode(const PreviewGeometry& g)
{
    const bool four_three = g.display_aspect > 0 && g.display_aspect < kWideFrom;
    return is_band_mode(g.aspect_mode) && four_three ? 3 : g.aspect_mode;
}

// Adds 1, then rounds down to a multiple of 4: width 720 at fraction 0.25 gives int(181) / 4 * 4 =
// 180.
int SourceColumnAt(int source_width, double fraction) { return int(source_width * fraction + 1) / 4 * 4; }

// The same for rows, to an even number: height 480 at 0.1 gives 49 / 2 * 2 = 48.
int SourceRowAt(int source_height, double fraction) { return int(source_height * fraction + 1) / 2 * 2; }

// For chroma, 4:2:0 halves width and height and 4:2:2 only the width; the used source size is
// truncated before halving, e.g. 719 gives 359.
void InitScalePlane(PreviewScalePlane* plane, bool chroma, const PreviewGeometry& g, double source_width_used,
                    double source_height_used, double factor)
{
    PreviewScalePlane p;
    double sw = source_width_used, sh = source_height_used;
    int pw = g.preview_width, ph = g.preview_height;
    int nw = g.source_width, nh = g.source_height;
    bool half_width = false, half_height = false;
    if (chroma && g.chroma_format == kChroma420)
        half_width = half_height = true;
    else if (chroma && g.chroma_format == kChroma422)
        half_width = true;
    if (half_width) {
        sw = double(int(sw) / 2);
        pw /= 2;
        nw /= 2;
    }
    if (half_height) {
        sh = double(int(sh) / 2);
        ph /= 2;
        nh /= 2;
    }
    p.source_width_used = sw;
    p.source_height_used = sh;
    p.target_width = pw;
    p.target_height = ph;
    p.source_stride = nw;
    p.source_rows = nh;
    p.output_width = int32_t(p.target_width);
    p.output_rows = int32_t(p.target_height);
    p.source_offset = 0;
    const double h = p.target_height, wt = p.target_width;
    const int mode = PreviewScaleMode(g);
    // Positions are 16.16 fixed point, and 65537 starts one column plus 1/65536 in. E.g. f 1.32
    // and h 240 give rows 38 to 201, and y_step spreads sh − 1 source rows over the 0.68 h band.
    if (is_band_mode(mode)) {
        const double f = factor;
        p.first_row = int32_t((f - 1) * 0.5 * h);
        p.end_row = int32_t((3 - f) * 0.5 * h);
        p.x_start = int32_t((sw - 3) * 65536 * ((kFourThirds - f) * 0.5)) + 65537;
        p.x_step = int32_t((f - kOneThird) * 65536 * (sw - 3) / wt);
        p.y_step = int32_t((sh - 1) / ((2 - f) * h) * 65536);
    } else {
        p.first_row = 0;
        p.end_row = p.output_rows;
        p.x_start = 65537;
        p.x_step = int32_t((sw - 3) * 65536 / wt);
        p.y_step = int32_t((sh - 1) * 65536 / h);
    }
    // rect holds left, top, bottom and right as fractions of the source. A top above the picture
    // moves first_row down by its share of the band, a bottom below it moves end_row up, and both
    // are then held to the plane.
    if (mode == 4) {
        int top = SourceRowAt(g.source_height, g.rect[1]);
        int bottom = SourceRowAt(g.source_height, g.rect[2]);
        int left = SourceColumnAt(g.source_width, g.rect[0]);
        if (half_height) {
            top /= 2;
            bottom /= 2;
        }
        if (half_width)
            left /= 2;
        if (top < 0) {
            p.first_row = int32_t(-top / sh * h);
            top = 0;
        }
        if (bottom > p.source_rows) {
            p.end_row = p.output_rows - int32_t((bottom - p.source_rows) / sh * h);
            bottom = p.source_rows;
        }
        const int band = p.end_row - p.first_row;
        // A band of no rows gets y_step 0.
        p.y_step = band > 0 ? int32_t(double(bottom - top - 1) * 65536 / band) : 0;
        // When the top was clipped, top is 0, so the offset is the left column alone.
        p.source_offset = p.first_row != 0 ? left : left + top * p.source_stride;
    }
    *plane = p;
}

std::optional<PreviewScaler> SetupPreviewScaler(const PreviewGeometry& g)
{
    // Empty preview or source sizes give no scaler.
    if (g.preview_width <= 0 || g.preview_height <= 0 || g.source_width <= 0 || g.source_height <= 0)
        return std::nullopt;
    PreviewScaler scaler;
    double sw = g.source_width, sh = g.source_height;
    const int mode = PreviewScaleMode(g);
    scaler.factor = factor_of(mode);
    if (mode == 4) {
        sw = SourceColumnAt(g.source_width, g.rect[3]) - SourceColumnAt(g.source_width, g.rect[0]);
        sh = SourceRowAt(g.source_height, g.rect[2]) - SourceRowAt(g.source_height, g.rect[1]);
    }
    InitScalePlane(&scaler.luma, false, g, sw, sh, scaler.factor);
    InitScalePlane(&scaler.chroma, true, g, sw, sh, scaler.factor);
    // Rows are copied unscaled only in modes 3 and 4 when the used source area equals the preview
    // size exactly, e.g. a 320x240 crop into a 320x240 preview.
    scaler.scaling_needed = !((mode == 3 || mode == 4) && sw == g.preview_width && sh == g.preview_height);
    return scaler;
}

// Each output pixel is a weighted mean of the two rows and two columns around its fixed-point
// position, with rows outside the band filled.
void BicubicScale(const uint8_t* source, uint8_t* target, const PreviewScalePlane& p, uint8_t fill)
{
    const int width = p.output_width, rows = p.output_rows;
    if (width <= 0 || rows <= 0)
        return;
    // The band is held inside the target rows, so bad records cannot write past the plane.
    const int first = std::clamp(p.first_row, 0, rows);
    const int end = std::clamp(p.end_row, first, rows);
    fill_rows(target, width, 0, first, fill);
    fill_rows(target, width, end, rows, fill);
    const int stride = p.source_stride, source_rows = p.source_rows;
    // A record without a source size fills the band too, so every target row is written.
    if (stride <= 0 || source_rows <= 0) {
        fill_rows(target, width, first, end, fill);
        return;
    }
    // The record's offset as a row and a column, so every read can be held
    // inside the plane.
    const int offset_row = p.source_offset / stride;
    const int offset_column = p.source_offset % stride;
    for (int y = first; y < end; ++y) {
        const uint32_t t = uint32_t(y - first) * uint32_t(p.y_step);
        // Row and column indices are clamped into the plane, and at the last row or column the
        // next index repeats it.
        const int row0 = std::clamp(offset_row + int(t >> 16), 0, source_rows - 1);
        const int row1 = std::min(row0 + 1, source_rows - 1);
        const uint8_t* r0 = source + size_t(row0) * stride;
        const uint8_t* r1 = source + size_t(row1) * stride;
        const uint32_t fy = t & 0xFFFF;
        // Weights are halved to 15 bits, e.g. fy 0x8000 gives wv0 16383 and wv1 16384.
        const uint32_t wv0 = (65535 - fy) >> 1, wv1 = fy >> 1;
        uint8_t* out = target + size_t(y) * width;
        int32_t position = p.x_start;
        for (int x = 0; x < width; ++x, position += p.x_step) {
            const int i0 = std::clamp(offset_column + (position >> 16), 0, stride - 1);
            const int i1 = std::min(i0 + 1, stride - 1);
            const uint32_t fx = uint32_t(position) & 0xFFFF;
            const uint32_t wh0 = (65535 - fx) >> 1, wh1 = fx >> 1;
            // h0 is at most 255 · 32767, under 2^23; after >> 8 and times a 15-bit weight the sum
            // stays below 2^31, and adding 2^21 before >> 22 rounds it back into 0 to 255.
            const uint32_t h0 = r0[i0] * wh0 + r0[i1] * wh1;
            const uint32_t h1 = r1[i0] * wh0 + r1[i1] * wh1;
            out[x] = uint8_t(((h0 >> 8) * wv0 + (h1 >> 8) * wv1 + (1u << 21)) >> 22);
        }
    }
}

// Y starts at 16 and U and V at 128, black, sized from the luma and chroma records.
PreviewPlanes MakePreviewPlanes(const PreviewScaler& scaler)
{
    PreviewPlanes planes;
    planes.width = scaler.luma.output_width;
    planes.height = scaler.luma.output_rows;
    planes.chroma_width = scaler.chroma.output_width;
    planes.chroma_height = scaler.chroma.output_rows;
    planes.y.assign(size_t(planes.width) * planes.height, 16);
    planes.u.assign(size_t(planes.chroma_width) * planes.chroma_height, 128);
    planes.v.assign(planes.u.size(), 128);
    return planes;
}

// Without the filter the bands are 16; with it, 16 passes through gain / 128 and offset, e.g. gain
// 128 and offset 10 give 26, clamped to 0 to 255.
uint8_t LetterboxLumaFill(bool luminance_filter, int gain, int offset)
{
    if (!luminance_filter)
        return 16;
    return uint8_t(std::clamp(int(gain * 16 / 128.0 + offset), 0, 255));
}

namespace {

// The band's rows copied unscaled (the source area has the preview size).
void copy_band(const uint8_t* source, uint8_t* target, const PreviewScalePlane& p, uint8_t fill)
{
    const int width = p.output_width, rows = p.output_rows;
    const int first = std::clamp(p.first_row, 0, rows);
    const int end = std::clamp(p.end_row, first, rows);
    fill_rows(target, width, 0, first, fill);
    fill_rows(target, width, end, rows, fill);
    // A row whose read would run past the plane, or a negative offset, is filled instead of
    // copied.
    const size_t plane_size = size_t(std::max(p.source_stride, 0)) * std::max(p.source_rows, 0);
    for (int y = first; y < end; ++y) {
        const size_t at = size_t(p.source_offset) + size_t(y - first) * p.source_stride;
        if (p.source_offset < 0 || at + width > plane_size) {
            fill_rows(target, width, y, y + 1, fill);
            continue;
        }
        std::memcpy(target + size_t(y) * width, source + at, size_t(width));
    }
}

}  // namespace

// out must hold planes sized from this scaler by MakePreviewPlanes, since both paths write its
// full output size.
void CropLetterbox(const PreviewScaler& scaler, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   uint8_t luma_fill, PreviewPlanes* out)
{
    // Only the bilinear scaler is ever chosen; it serves every type.
    if (!scaler.scaling_needed) {
        copy_band(y, out->y.data(), scaler.luma, luma_fill);
        copy_band(u, out->u.data(), scaler.chroma, 128);
        copy_band(v, out->v.data(), scaler.chroma, 128);
        return;
    }
    BicubicScale(y, out->y.data(), scaler.luma, luma_fill);
    BicubicScale(u, out->u.data(), scaler.chroma, 128);
    BicubicScale(v, out->v.data(), scaler.chroma, 128);
}

// Entry i samples the kernel at a = i / 32768 − 2, scaled by 65536 and kept in 16 bits; where the
// table reaches a = −1 only cube(1) / 6 is left, stored as 10922.
void BuildBicubicTable()
{
    const auto cube = [](double u) { return u > 0 ? u * u * u : 0.0; };
    for (int i = 0; i < kBicubicTableSize; ++i) {
        const double a = i / 32768.0 - 2;
        const double b = (cube(a + 2) - 4 * cube(a + 1) + 6 * cube(a) - 4 * cube(a - 1)) / 6;
        BicubicTable[i] = uint16_t(int32_t(65536 * b));
    }
}
