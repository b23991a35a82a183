// Constants of the 16-bit fixed-point IDCT (idct_mmx / idct_sse): the row
// tables of Intel Application Note AP-922 for the row pairs 0/4, 1/7, 2/6 and
// 3/5, the per-row rounders and the column pass constants.
#pragma once

#include <cstdint>

// One row table: the even scale S, the x2/x6 weights P and Q, and the odd
// weights K1, K3, K5, K7 (cosines scaled for the row, Q14-ish fixed point).
struct IdctRowTable {
    int16_t s, p, q, k1, k3, k5, k7;
};

inline constexpr IdctRowTable kIdctRowTable04 = {16384, 21407, 8867, 22725, 19266, 12873, 4520};
inline constexpr IdctRowTable kIdctRowTable17 = {22725, 29692, 12299, 31521, 26722, 17855, 6270};
inline constexpr IdctRowTable kIdctRowTable26 = {21407, 27969, 11585, 29692, 25172, 16819, 5906};
inline constexpr IdctRowTable kIdctRowTable35 = {19266, 25172, 10426, 26722, 22654, 15137, 5315};

// The table of each row.
inline constexpr const IdctRowTable* kIdctRowTables[8] = {
    &kIdctRowTable04, &kIdctRowTable17, &kIdctRowTable26, &kIdctRowTable35,
    &kIdctRowTable04, &kIdctRowTable35, &kIdctRowTable26, &kIdctRowTable17,
};

// Per-row rounders added before the >> 11 of the row pass. Row 0's 65536
// supplies the half of the column pass's final >> 6; the others bias the
// rows so that the column pass needs no rounding constant of its own.
inline constexpr int32_t kIdctRowRounder[8] = {65536, 3597, 2260, 1203, 0, 120, 512, 512};

// Column pass constants (signed 16 bit): tan(pi/16), tan(2pi/16) and
// tan(3pi/16) - 1 scaled by 65536, and cos(pi/4) scaled by 32768.
inline constexpr int16_t kIdctT1 = 13036;
inline constexpr int16_t kIdctT2 = 27146;
inline constexpr int16_t kIdctT3 = -21746;
inline constexpr int16_t kIdctC4 = 23170;

constexpr int kIdctRowShift = 11;
constexpr int kIdctColumnShift = 6;
