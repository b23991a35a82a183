// Bit reader over one gathered frame payload.
#include <algorithm>
#include <cstring>

#include "engine/audio/mpa_internal.h"

void mpa_bits_load_frame(_MPA_BITS* bits, const uint8_t* payload, int length)
{
    // A payload longer than the buffer cannot come from a valid header;
    // keep what fits and let the excess read as missing bits.
    length = std::clamp(length, 0, static_cast<int>(sizeof bits->data));
    std::memcpy(bits->data, payload, static_cast<size_t>(length));
    bits->length = length;
    bits->position = 0;
}

uint32_t mpa_get_bits(_MPA_BITS* bits, int n)
{
    if (n <= 0)
        return 0;
    const int total = bits->length * 8;
    if (bits->position + n > total) {
        // Bits requested beyond the payload read as 0.
        bits->position = total;
        return 0;
    }
    // n <= 16 bits span at most three bytes.
    const int byte = bits->position >> 3;
    uint32_t window = static_cast<uint32_t>(bits->data[byte]) << 16;
    if (byte + 1 < bits->length)
        window |= static_cast<uint32_t>(bits->data[byte + 1]) << 8;
    if (byte + 2 < bits->length)
        window |= bits->data[byte + 2];
    const int skip = bits->position & 7;
    bits->position += n;
    return (window >> (24 - skip - n)) & ((1u << n) - 1);
}
