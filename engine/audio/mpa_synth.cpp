// Polyphase synthesis filter bank of ISO/IEC 11172-3 (2.4.3.2.2 and Annex A
// flow chart): matrixing of 32 sub-band samples into 64 values, then
// windowing with the 512 coefficients D[i], in single precision. The
// matrixing uses a fast 32-point DCT-II; the 64 matrixed values follow from
// its 32 outputs by the symmetries of cos((16 + i)(2k + 1) pi / 64).
#include "engine/audio/mpa_internal.h"
#include "engine/audio/mpa_synth_dsp.h"

namespace {

// Matrixing: V[i] = sum_k cos((16 + i)(2k + 1) pi / 64) S[k] for i = 0..63.
void matrix(const float* samples, float* v)
{
    alignas(16) float y[32];
    g_mpa_synth_dsp.dct32(samples, y);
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
    g_mpa_synth_dsp.window(g_mpa.stream.synth_ring, offset, channels, out);
    g_mpa.stream.synth_offset = (offset - 1) & 15;
}
