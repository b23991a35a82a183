#include "engine/audio/ac3_dsp.h"

#include "engine/audio/ac3_internal.h"
#include "engine/cpu/cpu.h"

void ac3_to_pcm_plain(const double* values, int16_t* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = ac3_round_clip16(values[i]);
}

void ac3_dsp_fill(Ac3Dsp* dsp, uint32_t cpu_flags)
{
    *dsp = Ac3Dsp{ac3_to_pcm_plain, ac3_imdct_512_windowed};
    if (cpu_flags & kCpuSse2) {
        dsp->to_pcm = ac3_to_pcm_sse2;
        dsp->imdct_512_windowed = ac3_imdct_512_windowed_sse2;
    }
}

Ac3Dsp g_ac3_dsp{ac3_to_pcm_plain, ac3_imdct_512_windowed};

namespace {
const CpuTable kAc3Table("ac3", [](uint32_t flags) { ac3_dsp_fill(&g_ac3_dsp, flags); });
}  // namespace
