// The 32-point DCT-II of the synthesis matrixing, Y[m] = sum_k x[k]
// cos(pi m (2k + 1) / 64), by the even/odd split of Lee's fast DCT: at each
// size N the sums x[k] + x[N - 1 - k] give the even outputs, the differences
// scaled by 1 / (2 cos((2k + 1) pi / 2N)) the odd ones, and odd output 2m + 1
// is the sum of the half-size outputs m and m + 1 (the last one alone). The
// plain model and the SSE2 version do the same single-precision operations,
// so their results are identical.
#pragma once

// 1 / (2 cos((2k + 1) pi / 2N)) for each size N, k < N / 2.
struct MpaDctScales {
    alignas(16) float n32[16];
    alignas(16) float n16[8];
    alignas(16) float n8[4];
    float n4[2];
    float n2[1];
};
extern const MpaDctScales kMpaDctScales;

using MpaDct32Fn = void (*)(const float* in, float* out);

void mpa_dct32_plain(const float* in, float* out);
void mpa_dct32_sse2(const float* in, float* out);

