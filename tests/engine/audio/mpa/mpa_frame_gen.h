// Test-side generators of valid random Layer I and Layer II frames, for what
// Debian's encoders never emit: Layer I at all, every quantisation class and
// scfsi pattern, every joint-stereo bound, CRC-protected frames.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

struct FrameSpec {
    int layer = 2;           // 1 or 2
    int half_rate = 0;       // 1: ISO/IEC 13818-3 sampling rates
    int sample_index = 1;    // 0 44.1/22.05, 1 48/24, 2 32/16 kHz
    int bit_rate_index = 14;
    int mode = 0;            // 0 stereo, 1 joint, 2 dual, 3 mono
    int mode_extension = 0;
    bool crc = false;
};

// One frame with random allocations (codes that fit the frame), scale
// factors 6..62, scfsi 0..3 and sample codes that avoid invalid codes.
std::vector<uint8_t> generate_frame(const FrameSpec& spec, std::mt19937& random);

// The CRC-16 of the standard (x^16 + x^15 + x^2 + 1, preset all ones) over
// header bits 16-31 and the first `bits` bits after the CRC word; written
// into bytes 4 and 5.
void write_frame_crc(std::vector<uint8_t>& frame, int bits);
