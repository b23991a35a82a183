/*
 * Fills the video decoder's SIMD table: it starts from the plain models, then SSE2 replaces every
 * entry, and AVX2 replaces only the two inverse transform entries on top of that. g_mpeg2_dsp
 * starts out plain, and the lambda handed to kMpeg2Table refills it with the flags it is given.
 */
#include "engine/video/mpeg2_dsp.h"

#include "engine/cpu/cpu.h"
#include "engine/video/mpeg2_macroblock_idct.h"

namespace {

Mpeg2Dsp plain_dsp()
{
    return Mpeg2Dsp{idct_mmx_c, mpeg2_block_is_dc_only_c, mpeg2_add_models(),
                    idct_mmx_write_models(),
                    {mc_block_models(kMcUnitSse), mc_block_models(kMcUnitMmx)}};
}

}  // namespace

void mpeg2_dsp_fill(Mpeg2Dsp* dsp, uint32_t cpu_flags)
{
    *dsp = plain_dsp();
    if (cpu_flags & kCpuSse2) {
        dsp->idct_mmx = idct_mmx_sse2;
        dsp->block_is_dc_only = mpeg2_block_is_dc_only_sse2;
        dsp->add = mpeg2_add_sse2();
        dsp->idct_mmx_write = idct_mmx_write_sse2();
        dsp->mc[kMcUnitSse] = mc_block_sse2(kMcUnitSse);
        dsp->mc[kMcUnitMmx] = mc_block_sse2(kMcUnitMmx);
    }
    // This check runs after the SSE2 one, so with both flags the block test, adds and prediction
    // routines stay SSE2 and only the transform entries become AVX2.
    if (cpu_flags & kCpuAvx2) {
        dsp->idct_mmx = idct_mmx_avx2;
        dsp->idct_mmx_write = idct_mmx_write_avx2();
    }
}

// Filled before the registration below runs (same file, earlier).
Mpeg2Dsp g_mpeg2_dsp = plain_dsp();

namespace {
const CpuTable kMpeg2Table("mpeg2", [](uint32_t flags) { mpeg2_dsp_fill(&g_mpeg2_dsp, flags); });
}  // namespace
