// Plain model of the matrixing's 32-point DCT (see mpa_synth_dct.h).
#include "engine/audio/mpa_synth_dct.h"

#include <cmath>

// Each size N gets N / 2 scales, worked out once at static initialisation. N = 2 has the single
// entry 0.5 / cos(pi / 4), about 0.7071.
const MpaDctScales kMpaDctScales = [] {
    MpaDctScales scales{};
    const auto fill = [](float* table, int n) {
        for (int k = 0; k < n / 2; ++k)
            table[k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * M_PI / (2.0 * n)));
    };
    fill(scales.n32, 32);
    fill(scales.n16, 16);
    fill(scales.n8, 8);
    fill(scales.n4, 4);
    fill(scales.n2, 2);
    return scales;
}();

namespace {

template <int N>
const float* scales_for()
{
    if constexpr (N == 32)
        return kMpaDctScales.n32;
    else if constexpr (N == 16)
        return kMpaDctScales.n16;
    else if constexpr (N == 8)
        return kMpaDctScales.n8;
    else if constexpr (N == 4)
        return kMpaDctScales.n4;
    else
        return kMpaDctScales.n2;
}

// The recursion runs through N = 32, 16, 8, 4 and 2, and stops at 1, where the one output is the
// input.
template <int N>
[[gnu::always_inline]] inline void dct2(const float* in, float* out)
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        const float* scale = scales_for<N>();
        float even_in[N / 2], odd_in[N / 2], even_out[N / 2], odd_out[N / 2];
        for (int k = 0; k < N / 2; ++k) {
            even_in[k] = in[k] + in[N - 1 - k];
            odd_in[k] = (in[k] - in[N - 1 - k]) * scale[k];
        }
        dct2<N / 2>(even_in, even_out);
        dct2<N / 2>(odd_in, odd_out);
        // For N = 2 this loop is empty. Then out[0] = in[0] + in[1] and out[1] = (in[0] - in[1]) *
        // 0.7071, which is the unscaled DCT-II x0 cos(pi/4) + x1 cos(3pi/4).
        for (int m = 0; m < N / 2 - 1; ++m) {
            out[2 * m] = even_out[m];
            out[2 * m + 1] = odd_out[m] + odd_out[m + 1];
        }
        out[N - 2] = even_out[N / 2 - 1];
        out[N - 1] = odd_out[N / 2 - 1];
    }
}

}  // namespace

void mpa_dct32_plain(const float* in, float* out)
{
    dct2<32>(in, out);
}
