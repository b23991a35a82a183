// The synthesis filter bank's SIMD table (see engine/cpu/cpu.h): the plain
// models, overridden by the SSE2 versions as the CPU flags allow.
#pragma once

#include <cstdint>

#include "engine/audio/mpa_synth_dct.h"
#include "engine/audio/mpa_synth_window.h"

struct MpaSynthDsp {
    MpaDct32Fn dct32;
    MpaWindowFn window;
};
void mpa_synth_dsp_fill(MpaSynthDsp* dsp, uint32_t cpu_flags);
extern MpaSynthDsp g_mpa_synth_dsp;
