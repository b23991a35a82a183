// Frame headers: the validity test, the hunt step, parsing and the CRC.
#include "engine/audio/mpa_internal.h"
#include "engine/audio/mpa_tables.h"

bool mpa_header_valid(const uint8_t* b)
{
    return b[0] == 0xFF && (b[1] & 0xF0) == 0xF0 && (b[1] & 0x06) != 0 &&
           (b[2] & 0xF0) != 0xF0 && (b[2] & 0x0C) != 0x0C;
}

int mpa_hunt_step(const uint8_t* b)
{
    if (b[1] == 0xFF && (b[2] & 0xF0) == 0xF0)
        return 1;
    if (b[2] == 0xFF && (b[3] & 0xF0) == 0xF0)
        return 2;
    if (b[3] == 0xFF)
        return 3;
    return 4;
}

bool mpa_parse_header(const uint8_t* b, _MPA_HEADER* header)
{
    _MPA_HEADER h;
    h.header_word = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                         (static_cast<uint32_t>(b[3]) << 24));
    h.half_rate = (b[1] & 0x08) ? 0 : 1;
    h.layer = 4 - ((b[1] >> 1) & 3);
    if (h.layer == 4)
        h.layer = 0;
    h.crc_flag = (b[1] & 0x01) ? 0 : 1;
    h.bit_rate_index = b[2] >> 4;
    h.sample_index = (b[2] >> 2) & 3;
    h.padding = (b[2] >> 1) & 1;
    h.private_bit = b[2] & 1;
    h.mode = b[3] >> 6;
    h.mode_extension = (b[3] >> 4) & 3;
    h.copyright = (b[3] >> 3) & 1;
    h.original = (b[3] >> 2) & 1;
    h.emphasis = b[3] & 3;
    h.channels = h.mode == 3 ? 1 : 2;
    // Free format (index 0) has no frame length to gather by; reserved codes
    // never pass mpa_header_valid but are refused here as well.
    if (h.layer == 0 || h.bit_rate_index == 0 || h.bit_rate_index == 15 || h.sample_index == 3)
        return false;
    h.bit_rate = kMpaBitRates[h.half_rate][h.layer - 1][h.bit_rate_index];
    h.sample_rate = kMpaSampleRates[h.half_rate][h.sample_index];
    int frame_length;
    if (h.layer == 1) {
        frame_length = 4 * (12000 * h.bit_rate / h.sample_rate) + 4 * h.padding;
    } else if (h.layer == 2 || !h.half_rate) {
        frame_length = 144000 * h.bit_rate / h.sample_rate + h.padding;
    } else {
        frame_length = 72000 * h.bit_rate / h.sample_rate + h.padding;
    }
    if (h.layer == 3) {
        if (h.half_rate)
            h.side_info_length = h.channels == 1 ? 9 : 17;
        else
            h.side_info_length = h.channels == 1 ? 17 : 32;
    }
    h.body_length = frame_length - 4;
    h.payload_length = h.body_length - 2 * h.crc_flag - h.side_info_length;
    *header = h;
    return true;
}

bool mpa_crc_matches(const uint8_t* frame, int frame_length, int protected_bits)
{
    // Allocation bits that a tiny frame cannot hold are not there to check.
    if (protected_bits > (frame_length - 6) * 8)
        return false;
    // CRC-16, generator x^16 + x^15 + x^2 + 1, register preset to all ones,
    // over header bits 16-31 and then the protected payload bits.
    uint32_t crc = 0xFFFF;
    auto feed = [&crc](int bit) {
        const int top = (crc >> 15) & 1;
        crc = (crc << 1) & 0xFFFF;
        if (top ^ bit)
            crc ^= 0x8005;
    };
    for (int i = 16; i < 32; ++i)
        feed((frame[i >> 3] >> (7 - (i & 7))) & 1);
    const uint8_t* payload = frame + 6;
    for (int i = 0; i < protected_bits; ++i)
        feed((payload[i >> 3] >> (7 - (i & 7))) & 1);
    const uint32_t stored = (static_cast<uint32_t>(frame[4]) << 8) | frame[5];
    return crc == stored;
}
