// State of the MPEG audio decoder (one stream at a time), grouped by
// lifetime.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/mpa.h"

// A header word that cannot be a header (0x88 in every byte).
inline constexpr int32_t kMpaNoHeader = static_cast<int32_t>(0x88888888u);

// The parsed header of the current frame.
struct _MPA_HEADER {
    int32_t header_word = kMpaNoHeader;  // the four bytes, first byte in bits 0-7
    int32_t payload_length = 0;   // after the header, the CRC and Layer III side information
    int32_t body_length = 0;      // after the 4-byte header
    int32_t bit_rate = 0;         // kbit/s
    int32_t sample_rate = 0;      // Hz
    int32_t bit_rate_index = 0;
    int32_t sample_index = 0;
    int32_t half_rate = 0;        // ID bit 0: ISO/IEC 13818-3 sampling rates
    int32_t crc_flag = 0;         // protection bit 0: a CRC follows the header
    int32_t padding = 0;
    int32_t private_bit = 0;
    int32_t copyright = 0;        // bit 3 of the fourth byte
    int32_t original = 0;         // bit 2 of the fourth byte
    int32_t layer = 0;            // 1, 2 or 3
    int32_t mode = 0;             // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int32_t mode_extension = 0;
    int32_t channels = 0;
    int32_t emphasis = 0;
    int32_t side_info_length = 0; // Layer III only: 9, 17 or 32 bytes
};

// Frame bit reader. The largest Layer I or II frame (384 kbit/s at 32 kHz)
// is 1729 bytes. Seven bytes after the room for a payload let the readers
// take up to eight bytes at any position inside it without a test; what they
// take past the payload is shifted or masked off.
inline constexpr int32_t kMpaBitsRoom = 2048;
struct _MPA_BITS {
    uint8_t data[kMpaBitsRoom + 7] = {};
    int32_t length = 0;           // bytes in data
    int32_t position = 0;         // next bit to read
};

// Stream: from mpa_init to the next.
struct MpaStream {
    _MPA_HEADER header;
    // Once a Layer I or II frame has decoded, only headers of the same layer,
    // ID and sampling index are taken: a false sync in junk or after a seek
    // would otherwise decode a frame of noise and may hide the real next one.
    bool locked = false;
    int32_t locked_layer = 0;
    int32_t locked_half_rate = 0;
    int32_t locked_sample_index = 0;
    int32_t last_rate = 0;          // rate of the last header parsed, 0 when none
    // Bytes carried to the next call: a partial header (under 4 bytes) or a
    // header with the part of its frame gathered so far.
    std::vector<uint8_t> pending;
    // Synthesis: per channel a ring of 16 matrixed blocks of 64 values; the
    // newest block is at `synth_offset`, which steps back by one per block.
    // Aligned for the windowing's whole-register loads.
    int32_t synth_offset = 0;
    alignas(16) float synth_ring[2][16][64] = {};
};

struct MpaState {
    MpaStream stream;
    // Frame: loaded for each frame decoded.
    _MPA_BITS bits;
    // Call: output of the last mpa_decode_buffer (kept across calls only
    // for its capacity).
    std::vector<int16_t> output;
};

extern MpaState g_mpa;
extern MpaAudioDelayHook g_mpa_audio_delay_hook;
