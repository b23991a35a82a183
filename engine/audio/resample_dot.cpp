/*
 * Computes the resampler's paired dot products in plain C++, with sixteen partial sums per channel
 * folded in the header's order and then rounded to PCM, and picks the dot2_pcm version for
 * g_resample_dsp from the CPU flags.
 */
#include "engine/audio/resample_dot.h"

#include "engine/cpu/cpu.h"

namespace {

// The combination of one channel's partials, in the order the header gives.
float combine(const float* p)
{
    // Folding 16 partials to 8, then 4, then pairs fixes the addition order, which the SIMD
    // versions follow too.
    float e[8];
    for (int j = 0; j < 8; ++j)
        e[j] = p[j] + p[8 + j];
    float s[4];
    for (int k = 0; k < 4; ++k)
        s[k] = e[k] + e[4 + k];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

}  // namespace

void resample_dot_plain(const float* left, const float* right, const float* taps, int count,
                        float* sums)
{
    float l[kResampleDotBlock] = {};
    float r[kResampleDotBlock] = {};
    // Each block of 16 taps adds into the same 16 partials, so tap i lands in partial i mod 16;
    // with count 48, partial 3 collects taps 3, 19 and 35.
    for (int i = 0; i < count; i += kResampleDotBlock) {
        for (int q = 0; q < kResampleDotBlock; ++q) {
            l[q] += left[i + q] * taps[i + q];
            r[q] += right[i + q] * taps[i + q];
        }
    }
    sums[0] = combine(l);
    sums[1] = combine(r);
}

void resample_dot2_plain(const float* left, const float* right, const float* taps_a,
                         const float* taps_b, int count, float* sums)
{
    resample_dot_plain(left, right, taps_a, count, sums);
    resample_dot_plain(left, right, taps_b, count, sums + 2);
}

void resample_dot2_pcm_plain(const float* left, const float* right, const float* taps_a,
                             const float* taps_b, int count, int16_t* pcm)
{
    float sums[4];
    resample_dot2_plain(left, right, taps_a, taps_b, count, sums);
    for (int i = 0; i < 4; ++i)
        pcm[i] = resample_to_pcm(sums[i]);
}

void resample_dsp_fill(ResampleDsp* dsp, uint32_t cpu_flags)
{
    dsp->dot2_pcm = resample_dot2_pcm_plain;
    // AVX is tested after SSE2, so it wins when both flags are set.
    if (cpu_flags & kCpuSse2)
        dsp->dot2_pcm = resample_dot2_pcm_sse2;
    if (cpu_flags & kCpuAvx)
        dsp->dot2_pcm = resample_dot2_pcm_avx;
}

ResampleDsp g_resample_dsp{resample_dot2_pcm_plain};

namespace {
const CpuTable kResampleTable("resample", [](uint32_t flags) { resample_dsp_fill(&g_resample_dsp, flags); });
}  // namespace
