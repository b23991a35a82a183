// Plain versions of the per-picture routines: the model the SSE2 code is
// checked against.
#include "engine/video/frame_output.h"

namespace {

void luma_filter_plain(const uint8_t* source, uint8_t* target, size_t count, int16_t gain,
                       int16_t offset)
{
    for (size_t i = 0; i < count; ++i) {
        // 16-bit lanes: the product wraps mod 65536, the shift is unsigned,
        // the offset is added mod 65536 and read as signed before clamping.
        uint16_t scaled = static_cast<uint16_t>(source[i] * static_cast<uint16_t>(gain) + 64);
        int16_t value = static_cast<int16_t>(static_cast<uint16_t>((scaled >> 7) + static_cast<uint16_t>(offset)));
        target[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
}

void average_lines_plain(const uint8_t* above, const uint8_t* below, uint8_t* out, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out[i] = static_cast<uint8_t>((above[i] + below[i]) >> 1);
}

}  // namespace

FrameOutputDsp frame_output_plain_dsp() { return {luma_filter_plain, average_lines_plain}; }
