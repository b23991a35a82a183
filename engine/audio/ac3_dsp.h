// The AC-3 decoder's SIMD table (see engine/cpu/cpu.h): the plain models,
// overridden as the CPU flags allow.
#pragma once

#include <cstdint>

// values[i] rounded to the nearest integer (ties to even) and saturated to
// -32768..32767; a value that is not a number gives 0. `count` is even.
using Ac3ToPcmFn = void (*)(const double* values, int16_t* out, int count);

// The 512-point inverse transform up to the window (ac3_imdct_512_windowed
// is the model): 256 coefficients in, 512 windowed values out. Reads the
// tables of ac3_imdct_init.
using Ac3ImdctFn = void (*)(const float* coefficients, float* windowed);

// The last step of the mix before the transform, 256 stereo samples:
// out[2n] = round(g (left[n] - k y[n])), out[2n + 1] = round(g (right[n] +
// k y[n])) in double, rounded and saturated as to_pcm does; without y (null)
// the k y terms are left out.
using Ac3SignalsFn = void (*)(const float* left, const float* right, const double* y, double k,
                              double g, int16_t* out);

// Steps begin..end-1 of a planned run of mantissas (Ac3MantissaSteps):
// step i's code is the 32 bits at bit start + position[i] of `bits`, most
// significant first, shifted right by right[i]; its level is
// levels[base[i] + (code << index_shift[i])] + (int32(code << own_shift[i])
// >> 16), a shift by 32 giving 0; out[i] = level x 2^-(exponents[i] + 15),
// exponents 0..24. Returns non-zero when a code is above its step's last.
// The plan keeps every index inside the table; the bytes read lie at most 3
// past the last code's first byte.
struct Ac3MantissaSteps;
using Ac3MantissaRunFn = uint32_t (*)(const Ac3MantissaSteps* steps, int begin, int end,
                                      const uint8_t* bits, uint32_t start, const int16_t* levels,
                                      const uint16_t* exponents, float* out);

// Works out a run's plan from its inputs (plan->count bit-allocation
// pointers 0..15 in plan->bap, plan->dither, plan->entry_pending: levels
// still pending for bap 1, 2, 4, below their group size): its steps
// 0..count-1 (and up to the next multiple of 8 steps that read nothing and
// take the table's first entry), its length in bits, its dither draws, the
// groups pending after it. What reading the run mantissa by mantissa would find, with no
// look at the bits: the codes' places follow from the pointers alone.
struct Ac3MantissaPlan;
using Ac3MantissaPlanFn = void (*)(Ac3MantissaPlan* plan);

// `count` dither values (ac3_dither.h) drawn from the generator state *seed,
// which is left at the last draw.
using Ac3DitherFn = void (*)(uint32_t* seed, int count, int16_t* out);

// The state of the surround low-pass of the Dolby-compatible mixes
// (ac3_low_pass_plain): its last two inputs and outputs.
struct Ac3LowPassState {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// The Dolby-compatible block: the surround feed through the low-pass
// (ac3_low_pass_plain), then signals_to_pcm with its output as y. In one
// routine so that a vector version can convert each step's samples while
// the filter's recursion waits.
using Ac3SurroundToPcmFn = void (*)(const float* left, const float* right, const float* feed,
                                    Ac3LowPassState* state, double k, double g, int16_t* out);

// One channel's 256 coefficients into an output signal's: with `first`,
// mixed[bin] = w c[bin] below `end` and 0 from there; else mixed[bin] +=
// w c[bin] below `end`.
using Ac3MixFn = void (*)(float* mixed, const float* c, float w, int end, bool first);

// The overlap-add of 512 windowed values: samples[n] = 2 (windowed[n] +
// delay[n]), then delay[n] = windowed[256 + n].
using Ac3OverlapFn = void (*)(float* samples, float* delay, const float* windowed);

// Bit-allocation pointers from the PSD and the masking curve, both by bin:
// bap[i] = baptab[(psd[i] - mask[i]) >> 5, clamped to 0..63] for i below
// `count`.
using Ac3BapFn = void (*)(const int* psd, const int* mask, int count, uint16_t* bap);

struct Ac3Dsp {
    Ac3ToPcmFn to_pcm;
    Ac3ImdctFn imdct_512_windowed;
    Ac3SignalsFn signals_to_pcm;
    Ac3MantissaRunFn mantissa_run;
    Ac3MantissaPlanFn mantissa_plan;
    Ac3DitherFn dither;
    Ac3SurroundToPcmFn surround_to_pcm;
    Ac3MixFn mix;
    Ac3OverlapFn overlap_add;
    Ac3BapFn bap_from_psd;
};
void ac3_dsp_fill(Ac3Dsp* dsp, uint32_t cpu_flags);
extern Ac3Dsp g_ac3_dsp;

void ac3_to_pcm_plain(const double* values, int16_t* out, int count);
uint32_t ac3_mantissa_run_plain(const Ac3MantissaSteps* steps, int begin, int end,
                                const uint8_t* bits, uint32_t start, const int16_t* levels,
                                const uint16_t* exponents, float* out);
uint32_t ac3_mantissa_run_avx2(const Ac3MantissaSteps* steps, int begin, int end,
                               const uint8_t* bits, uint32_t start, const int16_t* levels,
                               const uint16_t* exponents, float* out);
void ac3_mantissa_plan_plain(Ac3MantissaPlan* plan);
void ac3_dither_plain(uint32_t* seed, int count, int16_t* out);
void ac3_low_pass_plain(const float* x, Ac3LowPassState* state, double* y);
void ac3_surround_to_pcm_plain(const float* left, const float* right, const float* feed,
                               Ac3LowPassState* state, double k, double g, int16_t* out);
void ac3_surround_to_pcm_avx(const float* left, const float* right, const float* feed,
                             Ac3LowPassState* state, double k, double g, int16_t* out);
void ac3_mix_plain(float* mixed, const float* c, float w, int end, bool first);
void ac3_mix_avx(float* mixed, const float* c, float w, int end, bool first);
void ac3_overlap_add(float* samples, float* delay, const float* windowed);
void ac3_overlap_add_avx(float* samples, float* delay, const float* windowed);
void ac3_bap_from_psd_plain(const int* psd, const int* mask, int count, uint16_t* bap);
void ac3_bap_from_psd_avx2(const int* psd, const int* mask, int count, uint16_t* bap);
void ac3_dither_avx2(uint32_t* seed, int count, int16_t* out);
void ac3_mantissa_plan_avx2(Ac3MantissaPlan* plan);
void ac3_to_pcm_sse2(const double* values, int16_t* out, int count);
void ac3_imdct_512_windowed_sse2(const float* coefficients, float* windowed);
void ac3_imdct_512_windowed_avx(const float* coefficients, float* windowed);
void ac3_signals_to_pcm_plain(const float* left, const float* right, const double* y, double k,
                              double g, int16_t* out);
void ac3_signals_to_pcm_sse2(const float* left, const float* right, const double* y, double k,
                             double g, int16_t* out);
void ac3_signals_to_pcm_avx(const float* left, const float* right, const double* y, double k,
                            double g, int16_t* out);
