/*
 * Turns preview planes into top-down B, G, R rows: the engine's frame_to_rgb24 makes a bottom-up
 * image, ReverseRows copies it into the returned vector in reverse row order, and the engine's
 * buffer is then given back through frame_image_free.
 */
#include "convert/preview_picture.h"

#include <cstring>

#include "engine/video/frame_output.h"

// E.g. with 3 rows, source row 0 lands in target row 2 and row 2 in row 0; the buffers must not
// overlap, as memcpy requires.
void ReverseRows(const uint8_t* bottom_up, uint8_t* top_down, size_t row_bytes, int rows)
{
    for (int row = 0; row < rows; ++row)
        std::memcpy(top_down + size_t(rows - 1 - row) * row_bytes, bottom_up + size_t(row) * row_bytes, row_bytes);
}

std::vector<uint8_t> PreviewToBgr24(const PreviewPlanes& planes, int chroma_format)
{
    std::vector<uint8_t> pixels;
    if (planes.width <= 0 || planes.height <= 0)
        return pixels;
    _FRAME_INFO frame;
    frame.y = const_cast<uint8_t*>(planes.y.data());
    frame.u = const_cast<uint8_t*>(planes.u.data());
    frame.v = const_cast<uint8_t*>(planes.v.data());
    uint8_t* image = nullptr;
    // On a failed conversion the empty vector is returned.
    if (!frame_to_rgb24(frame, &image, planes.width, planes.height, chroma_format))
        return pixels;
    const size_t row_bytes = size_t(planes.width) * 3;
    pixels.resize(row_bytes * planes.height);
    ReverseRows(image, pixels.data(), row_bytes, planes.height);
    frame_image_free(image);
    return pixels;
}
