// The demultiplexer's SIMD table (see engine/cpu/cpu.h): the search for the
// next start code in a run of stream bytes, the plain model overridden by
// SSE2 and AVX2 as the CPU flags allow. The scan of a loose file passes
// every byte of its video through this search.
#pragma once

#include <cstdint>

// The first p in [from, end) where p[-2], p[-1], p[0] are 0, 0, 1 (the
// last byte of a start code prefix), or end when there is none. The two
// bytes before `from` must be readable; nothing at or past `end` is read.
using FindStartCodeFn = const uint8_t* (*)(const uint8_t* from, const uint8_t* end);

const uint8_t* find_start_code_plain(const uint8_t* from, const uint8_t* end);
const uint8_t* find_start_code_sse2(const uint8_t* from, const uint8_t* end);
const uint8_t* find_start_code_avx2(const uint8_t* from, const uint8_t* end);

struct DemuxDsp {
    FindStartCodeFn find_start_code;
};
void demux_dsp_fill(DemuxDsp* dsp, uint32_t cpu_flags);
extern DemuxDsp g_demux_dsp;
