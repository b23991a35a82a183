/*
 * Picks the synthesis filter bank's DCT and windowing: the plain models by default, both SSE2
 * versions when the flags carry kCpuSse2, filled into g_mpa_synth_dsp through a CpuTable.
 */
#include "engine/audio/mpa_synth_dsp.h"

#include "engine/cpu/cpu.h"

void mpa_synth_dsp_fill(MpaSynthDsp* dsp, uint32_t cpu_flags)
{
    *dsp = MpaSynthDsp{mpa_dct32_plain, mpa_synth_window_plain};
    if (cpu_flags & kCpuSse2)
        *dsp = MpaSynthDsp{mpa_dct32_sse2, mpa_synth_window_sse2};
}

MpaSynthDsp g_mpa_synth_dsp{mpa_dct32_plain, mpa_synth_window_plain};

namespace {
const CpuTable kMpaSynthTable("mpa_synth",
                              [](uint32_t flags) { mpa_synth_dsp_fill(&g_mpa_synth_dsp, flags); });
}  // namespace
