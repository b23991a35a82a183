// DVD linear PCM (private stream 1, sub-streams 0xA0-0xA7): the format byte
// of the LPCM header and the conversion of its sample groups to interleaved
// 16-bit stereo.
#pragma once

#include <cstdint>

struct LpcmFormat {
    int32_t bits = 16;        // 16, 20 or 24
    int32_t rate = 48000;     // 48000 or 96000
    int32_t channels = 2;     // 1 to 8
};

// Reads the LPCM header's fifth byte: quantisation (bits 7-6: 0 16-bit,
// 1 20-bit, 2 24-bit), sampling rate (bits 5-4: 0 48 kHz, 1 96 kHz) and
// channels - 1 (bits 2-0). False for a form this decoder does not take.
bool lpcm_parse_format(uint8_t format_byte, LpcmFormat* format);

// Bytes of one sample group, the smallest unit holding whole samples: one
// sample per channel of 16 bits; for 20 and 24 bits two samples per channel
// (their top 16 bits first, then the low bits).
int32_t lpcm_group_bytes(const LpcmFormat& format);
// Stereo samples one group yields.
int32_t lpcm_group_samples(const LpcmFormat& format);

// Converts `groups` whole groups to interleaved stereo 16-bit samples (host
// order, left first) in `out` and returns the stereo samples written. Each
// sample keeps its top 16 bits; mono is doubled; of more channels the
// front left and right pair (the first two) is kept.
int32_t lpcm_to_stereo16(const LpcmFormat& format, const uint8_t* data,
                         int32_t groups, int16_t* out);
