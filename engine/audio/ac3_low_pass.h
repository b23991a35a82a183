// The second-order low-pass on the surround feed of the Dolby-compatible
// mixes: its coefficients and its four-samples-a-step form, shared by the
// plain and the vector version. Its state runs on from block to block and
// is cleared only by ac3_init:
#pragma once

#include "engine/audio/ac3_dsp.h"

namespace ac3_low_pass {

// y[n] = u[n] + a1 y[n-1] - a2 y[n-2] with u[n] = b0 (x[n] + 2 x[n-1] + x[n-2]).
inline constexpr double kB0 = 0.12531781, kA1 = 0.77997062, kA2 = 0.28124186;

// The recursion four samples a step: each of the four outputs is its part
// of the step's inputs (the impulse response h) plus fixed multiples of the
// two outputs before the step, so a step waits for the previous one only
// once instead of four times. The sums are ordered differently from the
// sample-by-sample form, which moves the result by a few units in the last
// place of a double, far below a step of 16-bit output.
struct LowPassSteps {
    // By output k of a step: the response to the step's input at k - j
    // (j = 1, 2, 3), 0 where that lies before the step.
    double h1[4], h2[4], h3[4];
    double from_y1[4];  // output k of the step per unit of y[n-1]
    double from_y2[4];  // and of y[n-2]
};

constexpr LowPassSteps make_low_pass_steps()
{
    LowPassSteps s{};
    // The impulse response; then the responses to y[n-1] = 1 and to
    // y[n-2] = 1 with no input, by the same recursion.
    double impulse[4] = {};
    double h1 = 0, h2 = 0, p1 = 1, p2 = 0, q1 = 0, q2 = 1;
    for (int k = 0; k < 4; ++k) {
        const double h = (k == 0 ? 1.0 : 0.0) + kA1 * h1 - kA2 * h2;
        const double p = kA1 * p1 - kA2 * p2;
        const double q = kA1 * q1 - kA2 * q2;
        impulse[k] = h;
        s.from_y1[k] = p;
        s.from_y2[k] = q;
        h2 = h1;
        h1 = h;
        p2 = p1;
        p1 = p;
        q2 = q1;
        q1 = q;
    }
    for (int k = 0; k < 4; ++k) {
        s.h1[k] = k >= 1 ? impulse[1] : 0.0;
        s.h2[k] = k >= 2 ? impulse[2] : 0.0;
        s.h3[k] = k >= 3 ? impulse[3] : 0.0;
    }
    return s;
}

inline constexpr LowPassSteps kLowPass = make_low_pass_steps();

// The recursion over a block from each output's part of its own step; the
// state takes the block's last two inputs and outputs. Scalar in every
// version: each step waits for the one before.
inline void finish_block(const double* part, double x2, double x1, Ac3LowPassState& s, double* y)
{
    double y1 = s.y1, y2 = s.y2;
    const double* f1 = kLowPass.from_y1;
    const double* f2 = kLowPass.from_y2;
    for (int n = 0; n < 256; n += 4) {
        for (int k = 0; k < 4; ++k)
            y[n + k] = part[n + k] + (f1[k] * y1 + f2[k] * y2);
        y2 = y[n + 2];
        y1 = y[n + 3];
    }
    s.x1 = x1;
    s.x2 = x2;
    s.y1 = y1;
    s.y2 = y2;
}

}  // namespace ac3_low_pass
