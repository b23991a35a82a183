// Bit reader over one gathered frame payload.
#include <algorithm>
#include <cstring>

#include "engine/audio/mpa_internal.h"

void mpa_bits_load_frame(_MPA_BITS* bits, const uint8_t* payload, int length)
{
    // A payload longer than the buffer cannot come from a valid header;
    // keep what fits and let the excess read as missing bits.
    length = std::clamp(length, 0, kMpaBitsRoom);
    std::memcpy(bits->data, payload, static_cast<size_t>(length));
    bits->length = length;
    bits->position = 0;
}
