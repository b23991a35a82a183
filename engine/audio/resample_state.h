// State of the 48 kHz -> 44.1 kHz resampler (one instance), grouped by
// lifetime.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/resample.h"

inline constexpr int32_t kResampleRingPairs = 32768;
inline constexpr int32_t kResampleHalfPairs = 16384;
// Input indices wrap into the ring by mask: they are negative while the
// first outputs reach back into the silence before the stream.
inline constexpr int32_t kResampleRingMask = kResampleRingPairs - 1;
// The first pairs of the ring are repeated after its end, so that a filter
// span starting anywhere in the ring reads one run of memory. Covers the
// longest padded phase (mode 4: 448 taps).
inline constexpr int32_t kResampleRingMirror = 512;

// One edge of the current output sample's filter span: an input index and a
// fraction in 147ths (left: -146..0, right: 0..146).
struct ResampleEdge {
    int32_t index = 0;
    int32_t fraction = 0;
};

// Filter: built by resample_init from the output mode's row.
struct ResampleFilter {
    int32_t row = -1;                   // row the filter was built for, -1 none
    int32_t half_length = 0;            // N
    std::vector<double> coefficients;   // h[0..N], h(-t) = h(t)
    // The same taps laid out per phase, as floats: for each left fraction f
    // (index -f, 0..146) the coefficients of the output's taps from left to
    // right, so the dot product walks memory in order, followed by zeros up
    // to phase_stride.
    std::vector<float> phase_taps;
    // The same again behind the zeros that shift each phase's taps to the
    // previous output's span start: 2 zeros for the phases that follow a
    // carry of the input index (134..146), 1 for the others.
    std::vector<float> shifted_taps;
    int32_t phase_stride = 0;           // floats per phase, a multiple of kResampleDotBlock
};

// Stream: from resample_init, while input flows.
struct ResampleStream {
    // The ring of input pairs, one array per channel, as floats (exact for
    // 16-bit samples): each input sample is converted once instead of once
    // per output that reads it. Followed by the mirror of its first pairs.
    float left_ring[kResampleRingPairs + kResampleRingMirror] = {};
    float right_ring[kResampleRingPairs + kResampleRingMirror] = {};
    int32_t fill = 0;          // ring position of the next pushed pair
    int32_t available = 0;     // input pairs handed to the filter so far
    ResampleEdge left;
    ResampleEdge right;
    int32_t output_residue = 0;  // outputs produced so far, modulo 147
};

struct ResampleState {
    ResampleFilter filter;
    ResampleStream stream;
    // Half: output pairs of the half being filtered, and the span start and
    // phase of each (kept for capacity).
    std::vector<int16_t> output;
    std::vector<int32_t> starts;
    std::vector<int16_t> phases;
};

extern ResampleState g_resample;
extern ResampleSink g_resample_sink;
