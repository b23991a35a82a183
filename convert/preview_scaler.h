// The preview scaler: crops, letterboxes and scales a decoded picture to the
// convert window's preview size by the source's aspect mode. Also used by
// the conversion run for the preview copies it hands to the window.
//
// Aspect modes: 0 letterbox (factor 1.32), 1 medium (1.16), 2 pan and scan
// (1.0), 3 the whole picture, 4 the conversion settings' preview rectangle.
// The letterbox, medium and pan-and-scan modes fit a wide picture into 4:3;
// a 4:3 picture has nothing to fit, so they scale it whole (as mode 3).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// How one plane (luma, or both chroma planes) is scaled.
struct PreviewScalePlane {
    double source_width_used = 0;  // width of the source area that is scaled
    double source_height_used = 0;
    double target_width = 0;       // size of the output plane
    double target_height = 0;
    int32_t source_stride = 0;     // bytes from one source row to the next (also its width)
    int32_t output_width = 0;      // bytes per output row
    int32_t output_rows = 0;
    int32_t source_rows = 0;
    int32_t first_row = 0;         // first output row of the picture band
    int32_t x_start = 0;           // 16.16 source x of the first output column
    int32_t end_row = 0;           // output row after the band
    int32_t x_step = 0;            // 16.16 per output column
    int32_t y_step = 0;            // 16.16 per output row
    int32_t source_offset = 0;     // byte offset of the source area in the plane
};

struct PreviewScaler {
    PreviewScalePlane luma;
    PreviewScalePlane chroma;
    double factor = 1.0;           // the aspect mode's factor (mode 3 has none)
    bool scaling_needed = true;    // false: the band's rows are copied
};

// What the scaler is set up from.
struct PreviewGeometry {
    int preview_width = 0;
    int preview_height = 0;
    int source_width = 0;          // coded size of the picture
    int source_height = 0;
    int chroma_format = 1;         // kChroma420/422/444
    double display_aspect = 0;     // shown width / height of the source; 0 unknown
    int aspect_mode = 0;
    double rect[4] = {0, 0, 1.0, 1.0};  // mode 4: left, top, bottom, right as fractions
};

// Source column / row at a fraction of the picture for the preview
// rectangle: trunc(size x fraction + 1), down to a multiple of 4 / 2.
int SourceColumnAt(int source_width, double fraction);
int SourceRowAt(int source_height, double fraction);

// The aspect mode the scaler works in: 3 (the whole picture) for a source
// shown at 4:3 in modes 0, 1 and 2, else the geometry's own. A source of
// unknown display aspect keeps its mode.
int PreviewScaleMode(const PreviewGeometry& geometry);

// Nothing when the preview or the source has no size: then no preview step
// may run.
std::optional<PreviewScaler> SetupPreviewScaler(const PreviewGeometry& geometry);

// Fills one plane record (`chroma` selects the chroma plane of the format).
void InitScalePlane(PreviewScalePlane* plane, bool chroma, const PreviewGeometry& geometry, double source_width_used,
                    double source_height_used, double factor);

// One plane through the bilinear scaler (type 2): rows above first_row and
// from end_row on get `fill`. Source reads stay inside the plane of
// source_stride x source_rows bytes whatever the record says.
void BicubicScale(const uint8_t* source, uint8_t* target, const PreviewScalePlane& plane, uint8_t fill);

// The three planes of a preview picture, black until drawn into.
struct PreviewPlanes {
    int width = 0;                 // luma size
    int height = 0;
    int chroma_width = 0;
    int chroma_height = 0;
    std::vector<uint8_t> y, u, v;
};
PreviewPlanes MakePreviewPlanes(const PreviewScaler& scaler);

// The luma fill of the letterbox bands: 16, or 16 through the luminance
// filter when it is on (the bands then match the filtered picture's black).
uint8_t LetterboxLumaFill(bool luminance_filter, int gain, int offset);

// Writes the preview-size copy of a source picture (planes of the coded
// size) into `out`, made by MakePreviewPlanes from the same scaler.
void CropLetterbox(const PreviewScaler& scaler, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                   uint8_t luma_fill, PreviewPlanes* out);

// The cubic B-spline weights of the cubic scaler types, 16-bit fixed point
// over [-2, 2) in steps of 1/32768 (entries past 131072 hold the tail).
constexpr int kBicubicTableSize = 140000;
extern uint16_t BicubicTable[kBicubicTableSize];
void BuildBicubicTable();
