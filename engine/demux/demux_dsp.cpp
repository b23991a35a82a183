#include "engine/demux/demux_dsp.h"

#include <cstring>

#include "engine/cpu/cpu.h"

// A byte 1 is rare in coded data: jump from one to the next and look back.
const uint8_t* find_start_code_plain(const uint8_t* from, const uint8_t* end)
{
    for (const uint8_t* p = from; p < end; ++p) {
        p = static_cast<const uint8_t*>(std::memchr(p, 1, size_t(end - p)));
        if (!p)
            return end;
        if (p[-1] == 0 && p[-2] == 0)
            return p;
    }
    return end;
}

void demux_dsp_fill(DemuxDsp* dsp, uint32_t cpu_flags)
{
    dsp->find_start_code = find_start_code_plain;
    if (cpu_flags & kCpuSse2)
        dsp->find_start_code = find_start_code_sse2;
    if (cpu_flags & kCpuAvx2)
        dsp->find_start_code = find_start_code_avx2;
}

DemuxDsp g_demux_dsp{find_start_code_plain};

namespace {
const CpuTable kDemuxTable("demux", [](uint32_t flags) { demux_dsp_fill(&g_demux_dsp, flags); });
}  // namespace
