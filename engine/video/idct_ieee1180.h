// The IEEE Std 1180-1990 accuracy test of an 8x8 IDCT: six runs of 10000
// random blocks (value ranges -256..255, -5..5 and -300..300, each also with
// the sign flipped), transformed forward exactly, rounded and clamped to
// -2048..2047, then inverse transformed by the IDCT under test (output
// clamped to -256..255) and by an exact double-precision reference.
#pragma once

#include <cstdint>
#include <string>

#include "engine/video/idct.h"

struct Idct1180Run {
    int32_t low = 0;           // input range -low..high
    int32_t high = 0;
    int32_t sign = 1;          // +1 or -1 (inputs negated)
    int32_t peak_error = 0;    // largest |error| of any output
    double worst_mse = 0;      // largest per-position mean-square error
    double overall_mse = 0;    // mean-square error over all positions
    double worst_mean = 0;     // largest per-position |mean error|
    double overall_mean = 0;   // |mean error| over all positions
    bool zero_in_zero_out = true;
    // The standard's limits: peak <= 1, worst mse <= 0.06, overall mse <=
    // 0.02, worst mean <= 0.015, overall mean <= 0.0015, zero in zero out.
    bool passes() const;
};

struct Idct1180Result {
    Idct1180Run runs[6];
    bool passes() const;
};

// Runs the six passes on `idct` with `blocks` blocks each (10000 in the
// standard).
Idct1180Result idct_ieee1180(IdctFunction idct, int blocks = 10000);

// The result as one JSON line (no trailing newline).
std::string idct_ieee1180_json(const Idct1180Result& result, int32_t choice);
