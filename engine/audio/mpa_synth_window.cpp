// Plain model of the synthesis windowing (see mpa_synth_window.h).
#include "engine/audio/mpa_synth_window.h"

#include <cmath>

namespace {

inline int16_t to_pcm(float value)
{
    // Round to nearest, ties to even (the default rounding mode), then clip.
    const float rounded = std::nearbyint(value);
    // Clipping after rounding keeps the cast in range: 40000.3 becomes 32767 and -50000 becomes
    // -32768.
    if (rounded >= 32767.0f)
        return 32767;
    if (rounded <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(rounded);
}

}  // namespace

void mpa_synth_window_plain(const float (*rings)[16][64], int offset, int channels, int16_t* out)
{
    for (int ch = 0; ch < channels; ++ch) {
        const float (*ring)[64] = rings[ch];
        float sum[32] = {};
        for (int i = 0; i < 8; ++i) {
            // The & 15 wraps around the 16-block ring, so offset 14 with i = 1 reads blocks 0 and
            // 1; the older block gives only its upper 32 values.
            const float* newer = ring[(offset + 2 * i) & 15];
            const float* older = ring[(offset + 2 * i + 1) & 15] + 32;
            const float* d = kMpaWindowFloat.data() + 64 * i;
            for (int j = 0; j < 32; ++j)
                sum[j] += d[j] * newer[j] + d[32 + j] * older[j];
        }
        for (int j = 0; j < 32; ++j)
            out[2 * j + ch] = to_pcm(sum[j]);
    }
    // Output is always 64 interleaved samples, so a mono stream copies each left sample into the
    // right slot.
    if (channels == 1) {
        for (int j = 0; j < 32; ++j)
            out[2 * j + 1] = out[2 * j];
    }
}
