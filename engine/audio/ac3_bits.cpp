// Bit reader over one assembled syncframe, most significant bit first.
#include "engine/audio/ac3_internal.h"

void ac3_bits_init(const uint8_t* buffer, int32_t length)
{
    Ac3State::Frame& frame = g_ac3.frame;
    frame.bits = buffer;
    frame.bit_position = 0;
    // Limit in bits: a 100-byte frame gives 800.
    frame.bit_limit = static_cast<uint32_t>(length) * 8;
}

void ac3_skip_bits(uint32_t count)
{
    Ac3State::Frame& frame = g_ac3.frame;
    // A skip past the end sets the error flag and parks the position at the limit rather than past
    // it; a skip ending exactly at the limit succeeds.
    if (frame.bit_position + count > frame.bit_limit) {
        frame.error = 1;
        frame.bit_position = frame.bit_limit;
        return;
    }
    frame.bit_position += count;
}
