// Bit reader over one assembled syncframe, most significant bit first.
#include "engine/audio/ac3_internal.h"

void ac3_bits_init(const uint8_t* buffer, int32_t length)
{
    Ac3State::Frame& frame = g_ac3.frame;
    frame.bits = buffer;
    frame.bit_position = 0;
    frame.bit_limit = static_cast<uint32_t>(length) * 8;
}

// The frame buffer carries 8 zero bytes past the longest frame, so a load
// of 8 bytes at any position inside the frame stays in the buffer.
uint32_t ac3_get_bits(uint32_t count)
{
    Ac3State::Frame& frame = g_ac3.frame;
    uint32_t position = frame.bit_position;
    if (position + count > frame.bit_limit) {
        // A corrupt frame asks for more than it holds: zeros, and the frame is lost.
        frame.error = 1;
        frame.bit_position = frame.bit_limit;
        return 0;
    }
    const uint8_t* p = frame.bits + (position >> 3);
    uint64_t word = (uint64_t(p[0]) << 56) | (uint64_t(p[1]) << 48) | (uint64_t(p[2]) << 40) |
                    (uint64_t(p[3]) << 32) | (uint64_t(p[4]) << 24);
    word <<= (position & 7);
    frame.bit_position = position + count;
    return count ? static_cast<uint32_t>(word >> (64 - count)) : 0;
}

void ac3_skip_bits(uint32_t count)
{
    Ac3State::Frame& frame = g_ac3.frame;
    if (frame.bit_position + count > frame.bit_limit) {
        frame.error = 1;
        frame.bit_position = frame.bit_limit;
        return;
    }
    frame.bit_position += count;
}
