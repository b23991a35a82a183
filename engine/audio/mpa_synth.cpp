// Polyphase synthesis filter bank of ISO/IEC 11172-3 (2.4.3.2.2 and Annex A
// flow chart): matrixing of 32 sub-band samples into 64 values, then
// windowing with the 512 coefficients D[i], in single precision. The
// matrixing uses a fast 32-point DCT-II; the 64 matrixed values follow from
// its 32 outputs by the symmetries of cos((16 + i)(2k + 1) pi / 64).
#include <array>
#include <cmath>

#include "engine/audio/mpa_internal.h"
#include "engine/audio/mpa_synth_window.h"

namespace {

// 1 / (2 cos((2k + 1) pi / 2N)) for the butterflies of each DCT size.
template <int N>
const std::array<float, N / 2> kDctScale = [] {
    std::array<float, N / 2> table{};
    for (int k = 0; k < N / 2; ++k)
        table[k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * M_PI / (2.0 * N)));
    return table;
}();

// Y[m] = sum_k x[k] cos(pi m (2k + 1) / 2N), by the even/odd split of Lee's
// fast DCT: the sums give the even outputs, the scaled differences the odd
// ones.
template <int N>
[[gnu::always_inline]] inline void dct2(const float* in, float* out)
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        float even_in[N / 2], odd_in[N / 2], even_out[N / 2], odd_out[N / 2];
        for (int k = 0; k < N / 2; ++k) {
            even_in[k] = in[k] + in[N - 1 - k];
            odd_in[k] = (in[k] - in[N - 1 - k]) * kDctScale<N>[k];
        }
        dct2<N / 2>(even_in, even_out);
        dct2<N / 2>(odd_in, odd_out);
        for (int m = 0; m < N / 2 - 1; ++m) {
            out[2 * m] = even_out[m];
            out[2 * m + 1] = odd_out[m] + odd_out[m + 1];
        }
        out[N - 2] = even_out[N / 2 - 1];
        out[N - 1] = odd_out[N / 2 - 1];
    }
}

// Matrixing: V[i] = sum_k cos((16 + i)(2k + 1) pi / 64) S[k] for i = 0..63.
void matrix(const float* samples, float* v)
{
    float y[32];
    dct2<32>(samples, y);
    for (int i = 0; i < 16; ++i)
        v[i] = y[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i < 48; ++i)
        v[i] = -y[48 - i];
    for (int i = 48; i < 64; ++i)
        v[i] = -y[i - 48];
}

}  // namespace

void mpa_synth_filter(const float (*samples)[32], int channels, int16_t* out)
{
    const int offset = g_mpa.stream.synth_offset;
    for (int ch = 0; ch < channels; ++ch)
        matrix(samples[ch], g_mpa.stream.synth_ring[ch][offset]);
    mpa_synth_window(g_mpa.stream.synth_ring, offset, channels, out);
    g_mpa.stream.synth_offset = (offset - 1) & 15;
}
