// Windowing and output of the synthesis filter bank: the 16 newest matrixed
// blocks of each channel's ring, weighted by the window D[i], summed and
// rounded to 16-bit samples. The plain model and the SSE2 version do the
// same single-precision operations in the same order, so their results are
// identical.
#pragma once

#include <array>
#include <cstdint>

#include "engine/audio/mpa_window_table.h"

// Table 3-B.3 as floats (every entry is exact: a multiple of 2^-16 below 2),
// aligned for whole-register loads.
alignas(16) inline constexpr std::array<float, 512> kMpaWindowFloat = [] {
    std::array<float, 512> table{};
    for (int i = 0; i < 512; ++i)
        table[i] = static_cast<float>(kMpaWindow[i]) / kMpaWindowScale;
    return table;
}();

// out[2j + ch] = round(sum over i = 0..7 of D[64i + j] V_2i[j] +
// D[64i + 32 + j] V_2i+1[32 + j]) for j = 0..31, V_a being block
// (offset + a) & 15 of channel ch's ring; the sum of a lane is accumulated
// as sum + (product + product) for i = 0..7 in turn. Rounding is to nearest,
// ties to even, then clipped to 16 bits. A single channel is written to both
// sides.
using MpaWindowFn = void (*)(const float (*rings)[16][64], int offset, int channels,
                             int16_t* out);

void mpa_synth_window_plain(const float (*rings)[16][64], int offset, int channels, int16_t* out);
void mpa_synth_window_sse2(const float (*rings)[16][64], int offset, int channels, int16_t* out);

