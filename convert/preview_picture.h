// A preview picture's planes as pixels for the screen: the engine's RGB
// conversion gives a bottom-up image, the window draws top-down rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/preview_scaler.h"

// Copies `rows` rows of `row_bytes` bytes so that the first row of the
// bottom-up image becomes the last of the top-down one.
void ReverseRows(const uint8_t* bottom_up, uint8_t* top_down, size_t row_bytes, int rows);

// The preview planes as top-down B, G, R bytes (width x 3 per row); empty
// when they cannot be converted.
std::vector<uint8_t> PreviewToBgr24(const PreviewPlanes& planes, int chroma_format);

// A pixel of a 16-bit 5-6-5 screen.
inline uint16_t PackRgb565(uint8_t blue, uint8_t green, uint8_t red)
{
    return uint16_t((blue >> 3) | (green >> 2) << 5 | (red >> 3) << 11);
}
