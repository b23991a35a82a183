#include "engine/audio/ac3_dsp.h"

#include "engine/audio/ac3_internal.h"
#include "engine/cpu/cpu.h"

void ac3_to_pcm_plain(const double* values, int16_t* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = ac3_round_clip16(values[i]);
}

void ac3_signals_to_pcm_plain(const float* left, const float* right, const double* y, double k,
                              double g, int16_t* out)
{
    for (int n = 0; n < 256; ++n) {
        const double ky = y ? k * y[n] : 0.0;
        const double l = y ? left[n] - ky : double(left[n]);
        const double r = y ? right[n] + ky : double(right[n]);
        out[2 * n] = ac3_round_clip16(g * l);
        out[2 * n + 1] = ac3_round_clip16(g * r);
    }
}

void ac3_dsp_fill(Ac3Dsp* dsp, uint32_t cpu_flags)
{
    *dsp = Ac3Dsp{ac3_to_pcm_plain, ac3_imdct_512_windowed, ac3_signals_to_pcm_plain};
    if (cpu_flags & kCpuSse2) {
        dsp->to_pcm = ac3_to_pcm_sse2;
        dsp->imdct_512_windowed = ac3_imdct_512_windowed_sse2;
        dsp->signals_to_pcm = ac3_signals_to_pcm_sse2;
    }
    if (cpu_flags & kCpuAvx) {
        dsp->imdct_512_windowed = ac3_imdct_512_windowed_avx;
        dsp->signals_to_pcm = ac3_signals_to_pcm_avx;
    }
}

Ac3Dsp g_ac3_dsp{ac3_to_pcm_plain, ac3_imdct_512_windowed, ac3_signals_to_pcm_plain};

namespace {
const CpuTable kAc3Table("ac3", [](uint32_t flags) { ac3_dsp_fill(&g_ac3_dsp, flags); });
}  // namespace
