// The decoder's internal steps, shared by its files and its tests.
#pragma once

#include <array>
#include <cstdint>

#include "engine/audio/mpa_state.h"

// The header test of the four bytes b[0..3] in stream order: 12-bit sync, a
// layer, a bit-rate index other than 15 and a sampling index other than 3.
bool mpa_header_valid(const uint8_t* b);
// How far the hunt moves past four bytes that are no header, so that the
// next possible sync lands in front (1 to 4).
int mpa_hunt_step(const uint8_t* b);
// Fills `header` from the four bytes (valid per mpa_header_valid); returns
// false for a header that has no frame length (free format).
bool mpa_parse_header(const uint8_t* b, _MPA_HEADER* header);
// Layer I/II CRC-16 (ISO/IEC 11172-3 2.4.3.1) check of a gathered frame
// (header first): the protected bits are the header's last 16 bits and, after
// the CRC word, the first `protected_bits` bits of the payload.
bool mpa_crc_matches(const uint8_t* frame, int frame_length, int protected_bits);

void mpa_bits_load_frame(_MPA_BITS* bits, const uint8_t* payload, int length);

// The next n bits (1..16), most significant first, when the caller knows
// that n bits remain.
inline uint32_t mpa_get_bits_unchecked(_MPA_BITS* bits, int n)
{
    // n <= 16 bits at a bit offset up to 7 lie in three bytes; a byte past
    // the payload (in the reader's spare room) only fills bits masked off.
    const uint8_t* at = bits->data + (bits->position >> 3);
    const uint32_t window = static_cast<uint32_t>(at[0]) << 16 | static_cast<uint32_t>(at[1]) << 8 | at[2];
    const uint32_t value = (window >> (24 - (bits->position & 7) - n)) & ((1u << n) - 1);
    bits->position += n;
    return value;
}

// The next n bits (0..16), most significant first; 0 when fewer than n remain
// (the reader then stands at the end). Inline: it runs once per sample.
inline uint32_t mpa_get_bits(_MPA_BITS* bits, int n)
{
    if (n <= 0)
        return 0;
    if (bits->position + n > bits->length * 8) {
        bits->position = bits->length * 8;
        return 0;
    }
    return mpa_get_bits_unchecked(bits, n);
}

// Decode the frame loaded in g_mpa.bits (header in g_mpa.header) and append
// its stereo PCM to g_mpa.output. They return false when a CRC is present
// and does not match; then nothing is appended.
bool mpa_decode_layer1(const uint8_t* frame);
bool mpa_decode_layer2(const uint8_t* frame);

// Layer II allocation table for a header; null for combinations the standard
// does not allow (they decode with no sub-bands).
struct MpaAllocTable;
const MpaAllocTable* mpa_layer2_table(const _MPA_HEADER& header);
int mpa_layer2_sblimit(const MpaAllocTable* table);

// Grouped codeword -> three requantised digits (digit - (L - 1) / 2), least
// significant first; invalid codewords (at or above L^3) give 0, 0, 0.
const int8_t* mpa_group_digits(int levels, uint32_t codeword);
// The digits of every codeword of L = 3, 5 or 9 levels: `size` rows (all
// codewords the codeword's bits can carry; those at or above L^3 are 0, 0,
// 0). Other levels give no rows.
struct MpaGroupTable {
    const std::array<int8_t, 3>* digits;
    uint32_t size;
};
MpaGroupTable mpa_group_table(int levels);

// Scale factor i of Table 3-B.1 (2 * 2^(-i/3)); index 63 gives 1e-20.
float mpa_scale_factor(int index);

// One synthesis step for `channels` channels: sub-band samples [ch][32] in,
// 32 stereo pairs out (a single channel is written to both sides).
void mpa_synth_filter(const float (*samples)[32], int channels, int16_t* out);
