// How a mantissa plan (Ac3MantissaPlan) lays out its levels: the level
// table its steps index, and the grouped quantisers it plans. Shared by
// the mantissa reader and the plan builders.
#pragma once

#include <cstdint>

struct Ac3MantissaPlan;

namespace ac3_plan {

// The level table: base + code (or base + member + 4 code for a grouped
// level, a row of four per code), every code of a step's width inside its
// part of the table; then the levels carried into a run (by quantiser, four
// each) and its dither values.
inline constexpr int kZeroBase = 0;         // zeros: bap 0 and the codes that are their own level
inline constexpr int kLevels7Base = 512;    // 8
inline constexpr int kLevels15Base = 520;   // 16
inline constexpr int kRows3Base = 536;      // 32 rows of four
inline constexpr int kRows5Base = 664;      // 128 rows
inline constexpr int kRows11Base = 1176;    // 128 rows
inline constexpr int kCarriedBase = 1688;   // 12
inline constexpr int kDitherBase = 1700;    // 256

// The grouped quantisers by their index 0..2 (bap 1, 2, 4): the group's
// code length, levels per group, highest valid code, rows in the table.
struct GroupShape {
    uint8_t bits, size;
    uint16_t last, base;
};
inline constexpr GroupShape kGroupShapes[3] = {
    {5, 3, 26, kRows3Base},
    {7, 3, 124, kRows5Base},
    {7, 2, 120, kRows11Base},
};

// The rest of a plan once its steps are made: `seen` grouped levels of
// each quantiser in the run, the last group begun in it starting at
// `opened` (-1 for none), the run's `bits` and dither draws.
void finish_plan(Ac3MantissaPlan* plan, const int seen[3], const int opened[3], uint32_t bits,
                 int dithered);

}  // namespace ac3_plan
