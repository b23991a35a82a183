// Filter rows of the 48 kHz -> 44.1 kHz resampler, indexed by the session's
// audio output mode. N is the half length in 1/147 input samples (the common
// rate 7,056,000 Hz = 48000 x 147 = 44100 x 160), fc the cutoff in Hz; the
// filter spans about 2N/147 input samples.
#pragma once

#include <cstdint>

struct ResampleRow {
    int32_t half_length;
    int32_t cutoff_hz;
};

inline constexpr ResampleRow kResampleRows[5] = {
    {0, 0},          // empty: no mode selects it
    {4095, 19400},   // mode 1
    {12287, 21200},  // mode 2
    {24575, 21400},  // mode 3 (writes AC-3 raw; kept for the table's sake)
    {32767, 21600},  // mode 4
};

inline constexpr int32_t kResampleCommonRate = 7056000;
inline constexpr double kResampleKaiserBeta = 10.0;
