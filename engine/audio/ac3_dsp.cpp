/*
 * Holds the scalar models of the decoder's SIMD routines and builds the routine table g_ac3_dsp
 * from them. g_ac3_dsp starts all plain; ac3_dsp_fill resets a table to the plain models, then
 * overrides entries for SSE2, AVX and AVX2 in that order, so where two levels supply the same
 * entry the later one wins.
 */
#include "engine/audio/ac3_dsp.h"

#include <bit>

#include "engine/audio/ac3_dither.h"
#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_state.h"
#include "engine/audio/ac3_tables.h"
#include "engine/cpu/cpu.h"

void ac3_to_pcm_plain(const double* values, int16_t* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = ac3_round_clip16(values[i]);
}

namespace {

// Shifts where 32 (or more) gives 0, as the vector shifts do.
inline uint32_t shift_left(uint32_t x, uint32_t by)
{
    return by >= 32 ? 0 : x << by;
}

inline uint32_t shift_right(uint32_t x, uint32_t by)
{
    return by >= 32 ? 0 : x >> by;
}

}  // namespace

uint32_t ac3_mantissa_run_plain(const Ac3MantissaSteps* steps, int begin, int end,
                                const uint8_t* bits, uint32_t start, const int16_t* levels,
                                const uint16_t* exponents, float* out)
{
    uint32_t bad = 0;
    for (int i = begin; i < end; ++i) {
        const uint32_t at = start + steps->position[i];
        uint32_t word;
        // Four bytes from the code's first byte are byte-swapped and shifted left by the bit
        // offset, so the code starts at bit 31: at = 13 reads bytes 1..4 and shifts by 5.
        __builtin_memcpy(&word, bits + (at >> 3), 4);
        word = __builtin_bswap32(word) << (at & 7);
        const uint32_t code = shift_right(word, steps->right[i]);
        // Out-of-range codes are ORed into bad instead of ending the run, so the loop stays
        // branch-free.
        bad |= code > steps->last[i];
        int32_t level = levels[steps->base[i] + shift_left(code, steps->index_shift[i])];
        // A second, signed term: the code moved to the top and brought down 16 bits
        // arithmetically.
        level += static_cast<int32_t>(shift_left(code, steps->own_shift[i])) >> 16;
        // 2^-(e + 15) from its bits; exact in single precision.
        const float scale = std::bit_cast<float>((127u - 15u - exponents[i]) << 23);
        out[i] = static_cast<float>(level) * scale;
    }
    return bad;
}

// Two interleaved runs of the generator, each stepping it twice (s'' = a^2 s
// + a c + c), so that the serial multiplications overlap.
void ac3_dither_plain(uint32_t* seed, int count, int16_t* out)
{
    using namespace ac3_dither;
    constexpr Jump k2 = jump(2);
    if (count <= 0)
        return;
    uint32_t even = *seed * kA + kC;   // the state of draw 0
    uint32_t odd = even * kA + kC;     // of draw 1
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        out[i] = level(even);
        out[i + 1] = level(odd);
        *seed = odd;
        even = even * k2.a + k2.c;
        odd = odd * k2.a + k2.c;
    }
    // Odd counts end here: count 3 writes draws 0 and 1 in the loop, then draw 2 here.
    if (i < count) {
        out[i] = level(even);
        *seed = even;
    }
}

void ac3_bap_from_psd_plain(const int* psd, const int* mask, int count, uint16_t* bap)
{
    for (int i = 0; i < count; ++i) {
        // The shift rounds down, negatives included: a difference of -40 gives -2 and is clamped
        // to 0, and 2100 gives 65 and is clamped to 63.
        const int address = (psd[i] - mask[i]) >> 5;
        bap[i] = ac3_tables::kBapTable[address < 0 ? 0 : address > 63 ? 63 : address];
    }
}

void ac3_signals_to_pcm_plain(const float* left, const float* right, const double* y, double k,
                              double g, int16_t* out)
{
    for (int n = 0; n < 256; ++n) {
        // With y null the k y terms drop out and each channel passes through unchanged before the
        // gain.
        const double ky = y ? k * y[n] : 0.0;
        const double l = y ? left[n] - ky : double(left[n]);
        const double r = y ? right[n] + ky : double(right[n]);
        out[2 * n] = ac3_round_clip16(g * l);
        out[2 * n + 1] = ac3_round_clip16(g * r);
    }
}

void ac3_surround_to_pcm_plain(const float* left, const float* right, const float* feed,
                               Ac3LowPassState* state, double k, double g, int16_t* out)
{
    double y[256];
    // The state carries the filter's last inputs and outputs from one block to the next.
    ac3_low_pass_plain(feed, state, y);
    ac3_signals_to_pcm_plain(left, right, y, k, g, out);
}

namespace {

// The plain models: the table before the CPU is known, and the start of
// every fill.
constexpr Ac3Dsp plain_dsp()
{
    // Positional, so the order must follow Ac3Dsp's fields: to_pcm first, bap_from_psd last.
    return Ac3Dsp{ac3_to_pcm_plain, ac3_imdct_512_windowed, ac3_signals_to_pcm_plain,
                  ac3_mantissa_run_plain, ac3_mantissa_plan_plain, ac3_dither_plain,
                  ac3_surround_to_pcm_plain, ac3_mix_plain, ac3_overlap_add, ac3_bap_from_psd_plain};
}

}  // namespace

void ac3_dsp_fill(Ac3Dsp* dsp, uint32_t cpu_flags)
{
    *dsp = plain_dsp();
    if (cpu_flags & kCpuSse2) {
        dsp->to_pcm = ac3_to_pcm_sse2;
        dsp->imdct_512_windowed = ac3_imdct_512_windowed_sse2;
        dsp->signals_to_pcm = ac3_signals_to_pcm_sse2;
    }
    if (cpu_flags & kCpuAvx) {
        dsp->imdct_512_windowed = ac3_imdct_512_windowed_avx;
        dsp->signals_to_pcm = ac3_signals_to_pcm_avx;
        dsp->surround_to_pcm = ac3_surround_to_pcm_avx;
        dsp->mix = ac3_mix_avx;
        dsp->overlap_add = ac3_overlap_add_avx;
    }
    if (cpu_flags & kCpuAvx2) {
        dsp->mantissa_run = ac3_mantissa_run_avx2;
        dsp->mantissa_plan = ac3_mantissa_plan_avx2;
        dsp->dither = ac3_dither_avx2;
        dsp->bap_from_psd = ac3_bap_from_psd_avx2;
    }
}

Ac3Dsp g_ac3_dsp = plain_dsp();

namespace {
const CpuTable kAc3Table("ac3", [](uint32_t flags) { ac3_dsp_fill(&g_ac3_dsp, flags); });
}  // namespace
