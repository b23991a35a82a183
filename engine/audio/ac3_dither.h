// The dither generator: a private generator in the form of the classic C
// run-time rand() (s = 214013 s + 2531011, 15-bit values from bits 16..30),
// seeded 0 by ac3_init, so output does not depend on anyone else's use of
// rand() and is the same on every platform. Shared by the mantissa reader
// and the table's dither routines.
#pragma once

#include <cstdint>

namespace ac3_dither {

inline constexpr uint32_t kA = 214013u, kC = 2531011u;

// A state of the generator as a dither value: its 15-bit output r as
// trunc(r x 46340 / 32767) - 23170, within +-0.707 of full scale.
inline int16_t level(uint32_t s)
{
    const int32_t r = static_cast<int32_t>((s >> 16) & 0x7FFF);
    return static_cast<int16_t>(r * 46340 / 32767 - 23170);
}

// The generator's next value as a dither value.
inline int16_t next(uint32_t& s)
{
    s = s * kA + kC;
    return level(s);
}

// The generator `steps` draws ahead in one step: s -> a s + c.
struct Jump {
    uint32_t a, c;
};
constexpr Jump jump(int steps)
{
    Jump j{1, 0};
    for (int i = 0; i < steps; ++i)
        j = {j.a * kA, j.c * kA + kC};
    return j;
}

}  // namespace ac3_dither
