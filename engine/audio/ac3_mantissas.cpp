// Mantissa dequantisation (A/52 section 7.3), decoupling (7.4) and
// rematrixing (7.5).
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/audio/ac3_dither.h"
#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_mantissa_plan.h"
#include "engine/audio/ac3_tables.h"

using namespace ac3_tables;

void ac3_reset_mantissa_groups()
{
    Ac3State::Frame& f = g_ac3.frame;
    f.pending1 = f.pending2 = f.pending4 = 0;
}

namespace {

// Mantissa plans: a run's codes lie where its bit-allocation pointers and
// the pending grouped levels put them, whatever the codes' values. A plan
// lists, per bin, where its code is (a grouped level's code is its group's)
// and where its level is looked up (ac3_mantissa_plan.h), so that the run
// is decoded by the table's vector routine with no branch on the pointer.
// A run with new inputs has its plan worked out from them first.
using namespace ac3_plan;
static_assert(kDitherBase + 256 < static_cast<int>(sizeof Ac3State::Plans::levels / 2));

// The mantissa loop's working copy of the bit reader, the groups and the
// dither seed: locals the compiler keeps in registers, stored back to the
// module state once per channel.
struct MantissaReader {
    const uint8_t* bits;
    uint32_t position, limit;
    uint32_t seed;
    bool error;
    const int16_t *next1, *next2, *next4;   // rest of the current groups
    int pending1, pending2, pending4;
    int16_t group1[3], group2[3], group4[2];

    MantissaReader()
    {
        const Ac3State::Frame& f = g_ac3.frame;
        bits = f.bits;
        position = f.bit_position;
        limit = f.bit_limit;
        seed = g_ac3.stream.dither_seed;
        error = false;
        pending1 = f.pending1;
        pending2 = f.pending2;
        pending4 = f.pending4;
        for (int i = 0; i < pending1; ++i)
            group1[i] = f.group1[pending1 - 1 - i];
        for (int i = 0; i < pending2; ++i)
            group2[i] = f.group2[pending2 - 1 - i];
        for (int i = 0; i < pending4; ++i)
            group4[i] = f.group4[pending4 - 1 - i];
        next1 = group1;
        next2 = group2;
        next4 = group4;
    }

    // Stores the state back (the groups in the module's order: the next
    // level at index pending - 1).
    void store()
    {
        Ac3State::Frame& f = g_ac3.frame;
        f.bit_position = position;
        if (error)
            f.error = 1;
        g_ac3.stream.dither_seed = seed;
        f.pending1 = pending1;
        f.pending2 = pending2;
        f.pending4 = pending4;
        for (int i = 0; i < pending1; ++i)
            f.group1[pending1 - 1 - i] = next1[i];
        for (int i = 0; i < pending2; ++i)
            f.group2[pending2 - 1 - i] = next2[i];
        for (int i = 0; i < pending4; ++i)
            f.group4[pending4 - 1 - i] = next4[i];
    }

    // 1..16 bits. The frame buffer has 8 zero bytes past the longest frame,
    // so an 8-byte load at any byte inside the frame stays in the buffer.
    uint32_t read(uint32_t count)
    {
        if (position + count > limit) [[unlikely]] {
            error = true;
            position = limit;
            return 0;
        }
        uint64_t word;
        std::memcpy(&word, bits + (position >> 3), 8);
        word = __builtin_bswap64(word) << (position & 7);
        position += count;
        return static_cast<uint32_t>(word >> (64 - count));
    }

    int16_t fail()
    {
        error = true;
        return 0;
    }

    // One mantissa.
    int16_t mantissa(int bap, int dither)
    {
        switch (bap) {
        case 0:
            return dither ? ac3_dither::next(seed) : 0;
        case 1:
            if (pending1 == 0) {
                const uint32_t g = read(5);
                if (g > 26)
                    return fail();
                next1 = kGroups3[g].data();
                pending1 = 3;
            }
            --pending1;
            return *next1++;
        case 2:
            if (pending2 == 0) {
                const uint32_t g = read(7);
                if (g > 124)
                    return fail();
                next2 = kGroups5[g].data();
                pending2 = 3;
            }
            --pending2;
            return *next2++;
        case 3: {
            const uint32_t code = read(3);
            if (code == 7)
                return fail();
            return kLevels7[code];
        }
        case 4:
            if (pending4 == 0) {
                const uint32_t g = read(7);
                if (g > 120)
                    return fail();
                next4 = kGroups11[g].data();
                pending4 = 2;
            }
            --pending4;
            return *next4++;
        case 5: {
            const uint32_t code = read(4);
            if (code == 15)
                return fail();
            return kLevels15[code];
        }
        default: {
            // bap 6..15: a two's-complement code, left-justified to 16 bits.
            const int count = kMantissaBits[bap & 15];
            const uint32_t code = read(count);
            return static_cast<int16_t>(static_cast<uint16_t>(code << (16 - count)));
        }
        }
    }
};

// 2^-(e + 15) for an exponent 0..24 (the exponent decoder refuses others),
// built from its bits so that the scaling loops vectorise; the values of
// the transform's exponent table.
inline float exponent_scale(uint32_t e)
{
    return std::bit_cast<float>((127u - 15u - e) << 23);
}

// The grouped quantisers' group tables, by their index 0..2 (bap 1, 2, 4).
const int16_t* const kGroupRows[3] = {kGroups3[0].data(), kGroups5[0].data(), kGroups11[0].data()};

int16_t* level_table()
{
    Ac3State::Plans& p = g_ac3.plans;
    if (!p.levels_built) {
        int16_t* t = p.levels;
        std::fill(std::begin(p.levels), std::end(p.levels), int16_t{0});
        std::copy(std::begin(kLevels7), std::end(kLevels7), t + kLevels7Base);
        std::copy(std::begin(kLevels15), std::end(kLevels15), t + kLevels15Base);
        for (int k = 0; k < 3; ++k) {
            const GroupShape& g = kGroupShapes[k];
            for (int code = 0; code <= g.last; ++code) {
                for (int i = 0; i < g.size; ++i)
                    t[g.base + 4 * code + i] = kGroupRows[k][g.size * code + i];
            }
        }
        p.levels_built = true;
    }
    return p.levels;
}

// The run's inputs as the reader stands at its start.
struct RunInputs {
    const uint16_t* bap;
    int count;
    bool dither;
    uint8_t pending[3];
};

RunInputs run_inputs(const MantissaReader& r, const uint16_t* bap, int count, bool dither)
{
    return {bap, count, dither,
            {static_cast<uint8_t>(r.pending1), static_cast<uint8_t>(r.pending2),
             static_cast<uint8_t>(r.pending4)}};
}

bool plan_fits(const Ac3MantissaPlan& plan, const RunInputs& in)
{
    return plan.valid && plan.count == in.count && plan.dither == in.dither &&
           std::memcmp(plan.entry_pending, in.pending, 3) == 0 &&
           std::memcmp(plan.bap, in.bap, static_cast<size_t>(in.count) * sizeof in.bap[0]) == 0;
}

// The plan for a run with these inputs: the one kept if it was made for
// them, else made anew.
const Ac3MantissaPlan& plan_for(Ac3MantissaPlan& plan, const RunInputs& in)
{
    if (plan_fits(plan, in))
        return plan;
    plan.count = static_cast<uint16_t>(in.count);
    plan.dither = in.dither;
    std::memcpy(plan.entry_pending, in.pending, 3);
    std::memcpy(plan.bap, in.bap, static_cast<size_t>(in.count) * sizeof in.bap[0]);
    g_ac3_dsp.mantissa_plan(&plan);
    return plan;
}

// A run through its plan into coefficients scaled by `exponents`: the
// reader's position, groups and dither seed move on as the mantissa-by-
// mantissa reading moves them.
void planned_run(MantissaReader& r, const Ac3MantissaPlan& plan, const uint16_t* exponents,
                 float* coefficients)
{
    if (r.position + plan.bits > r.limit) {
        // The frame ends inside the run: it is corrupt.
        r.error = true;
        r.position = r.limit;
        return;
    }
    int16_t* levels = level_table();
    const int16_t* next[3] = {r.next1, r.next2, r.next4};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < plan.entry_pending[k]; ++i)
            levels[kCarriedBase + 4 * k + i] = next[k][i];
    }
    g_ac3_dsp.dither(&r.seed, plan.dithered, levels + kDitherBase);
    if (g_ac3_dsp.mantissa_run(&plan.steps, 0, plan.count, r.bits, r.position, levels, exponents,
                               coefficients))
        r.error = true;
    // The groups pending after the run: the rest of one that began in it
    // (its code read again), or of the one carried through it.
    const int16_t** nexts[3] = {&r.next1, &r.next2, &r.next4};
    int* pending[3] = {&r.pending1, &r.pending2, &r.pending4};
    for (int k = 0; k < 3; ++k) {
        const int left = plan.exit_pending[k];
        if (plan.exit_group[k] >= 0) {
            const GroupShape& g = kGroupShapes[k];
            const uint32_t at = r.position + static_cast<uint32_t>(plan.exit_group[k]);
            uint64_t word;
            std::memcpy(&word, r.bits + (at >> 3), 8);
            word = __builtin_bswap64(word) << (at & 7);
            uint32_t code = static_cast<uint32_t>(word >> (64 - g.bits));
            if (code > g.last)
                code = 0;   // already an error; any row keeps the pointers valid
            *nexts[k] = kGroupRows[k] + g.size * code + (g.size - left);
        } else {
            *nexts[k] += plan.entry_pending[k] - left;
        }
        *pending[k] = left;
    }
    r.position += plan.bits;
}

// A full-bandwidth channel's run into its coefficients.
void channel_run(MantissaReader& r, Ac3MantissaPlan& plan, const RunInputs& in,
                 const uint16_t* exponents, float* coefficients)
{
    if (in.count > 0)
        planned_run(r, plan_for(plan, in), exponents, coefficients);
}

// The coupling channel's run into its 16-bit values.
void coupling_run(MantissaReader& r, Ac3MantissaPlan& plan, const RunInputs& in, int16_t* values)
{
    if (in.count <= 0)
        return;
    // Scaled by 2^-15 and back, exactly.
    static constexpr uint16_t kNoExponents[256] = {};
    alignas(32) float scaled[256];
    planned_run(r, plan_for(plan, in), kNoExponents, scaled);
    // A run that fails leaves `scaled` partly unwritten; the frame is
    // dropped then.
    if (r.error)
        return;
    for (int i = 0; i < in.count; ++i)
        values[i] = static_cast<int16_t>(scaled[i] * 32768.0f);
}

}  // namespace

int16_t ac3_dither_value()
{
    return ac3_dither::next(g_ac3.stream.dither_seed);
}

int16_t ac3_get_mantissa(int bap, int dither)
{
    MantissaReader r;
    const int16_t value = r.mantissa(bap, dither);
    r.store();
    return value;
}

void ac3_unpack_mantissas(const _AC3_BSI* bsi, _AC3_AUDBLK* b, float (*coefficients)[256])
{
    const float* scale = g_ac3.transform.exponent_scale;
    // The plans pay only with a vector routine to run them.
    const bool planned = g_ac3_dsp.mantissa_run != ac3_mantissa_run_plain;
    Ac3MantissaPlan* plans = g_ac3.plans.run;
    ac3_reset_mantissa_groups();
    MantissaReader r;
    bool coupling_read = false;
    for (int ch = 0; ch < bsi->nfchans; ++ch) {
        const uint16_t* bap = b->fbw_bap[ch];
        const uint16_t* exponent = b->fbw_exp[ch];
        const int dither = b->dithflag[ch];
        float* out = coefficients[ch];
        const int end = b->endmant[ch];
        // A plan writes every bin up to the channel's end (decoupling the
        // coupled ones): only the bins past it are cleared. Bin by bin,
        // the zero-bit bins are skipped, so all are.
        const int written = !planned ? 0 : b->cplinu && b->chincpl[ch] ? b->cplendmant : end;
        std::fill(out + std::min(written, 256), out + 256, 0.0f);
        if (planned) {
            channel_run(r, plans[ch], run_inputs(r, bap, end, dither != 0), exponent, out);
        } else {
            for (int bin = 0; bin < end; ++bin) {
                // Zero-bit bins without dither stay as cleared by the caller.
                if (bap[bin] == 0 && !dither)
                    continue;
                // Exact in single precision: a 16-bit value times a power of two.
                out[bin] = r.mantissa(bap[bin], dither) * scale[exponent[bin]];
            }
        }
        if (b->cplinu && b->chincpl[ch] && !coupling_read) {
            const int start = b->cplstrtmant, count = b->cplendmant - start;
            if (planned) {
                coupling_run(r, plans[5], run_inputs(r, b->cpl_bap + start, count, false),
                             b->cplmant + start);
            } else {
                for (int bin = b->cplstrtmant; bin < b->cplendmant; ++bin)
                    b->cplmant[bin] = r.mantissa(b->cpl_bap[bin], 0);
            }
            coupling_read = true;
        }
        if (r.error) {
            r.store();
            return;
        }
    }
    if (b->cplinu) {
        // Decoupling draws dither from the generator too.
        r.store();
        for (int ch = 0; ch < bsi->nfchans; ++ch) {
            if (b->chincpl[ch])
                ac3_uncouple_channel(coefficients[ch], bsi, b, ch);
        }
        r.seed = g_ac3.stream.dither_seed;
    }
    if (bsi->lfeon) {
        std::fill(coefficients[5] + 7, coefficients[5] + 256, 0.0f);
        for (int bin = 0; bin < 7; ++bin)
            coefficients[5][bin] = r.mantissa(b->lfe_bap[bin], 0) * scale[b->lfe_exp[bin]];
    }
    r.store();
}

void ac3_uncouple_channel(float* coefficients, const _AC3_BSI* bsi, const _AC3_AUDBLK* b,
                          int ch)
{
    // The mantissas first, drawing dither in bin order where the coupling
    // channel has no bits; then each band in single precision, which gives
    // the same values as double: the coordinate is an integer of at most 15
    // bits times a power of two, so its product with a 16-bit mantissa is
    // rounded once either way, and the exponent scale is exact.
    alignas(16) int16_t mantissas[256];
    const bool dither = b->dithflag[ch] != 0;
    uint32_t seed = g_ac3.stream.dither_seed;
    uint16_t any_bits = 0;
    for (int bin = b->cplstrtmant; bin < b->cplendmant; ++bin)
        any_bits |= b->cpl_bap[bin];
    if (dither && any_bits == 0) {
        // Every bin draws (a coupling channel without bits): the draws at
        // once, through the table's dither routine.
        g_ac3_dsp.dither(&seed, b->cplendmant - b->cplstrtmant, mantissas + b->cplstrtmant);
    } else {
        for (int bin = b->cplstrtmant; bin < b->cplendmant; ++bin)
            mantissas[bin] = dither && b->cpl_bap[bin] == 0 ? ac3_dither::next(seed) : b->cplmant[bin];
    }
    g_ac3.stream.dither_seed = seed;
    int band = -1;
    float coordinate = 0;
    for (int sub = 0; sub < b->ncplsubnd; ++sub) {
        if (sub == 0 || b->cplbndstrc[sub] == 0) {
            ++band;
            const int exponent = b->cplcoexp[ch][band];
            const int mantissa = b->cplcomant[ch][band];
            const int t = exponent == 15 ? mantissa * 2048 : (mantissa + 16) * 1024;
            // t / 32768 is the coordinate's mantissa; the standard scales the
            // uncoupled coefficient by 8 more: t x 2^-(exponent + 3 mstrcplco + 12).
            const uint32_t shift = static_cast<uint32_t>(exponent + 3 * b->mstrcplco[ch] + 12);
            coordinate = static_cast<float>(t) * std::bit_cast<float>((127u - shift) << 23);
            if (bsi->acmod == 2 && b->phsflginu && ch == 1 && b->phsflg[band])
                coordinate = -coordinate;
        }
        const int first = b->cplstrtmant + 12 * sub;
        for (int bin = first; bin < first + 12; ++bin)
            coefficients[bin] = coordinate * static_cast<float>(mantissas[bin]) *
                                exponent_scale(b->cpl_exp[bin]);
    }
}

void ac3_rematrix(const _AC3_AUDBLK* b, float (*coefficients)[256])
{
    int bands = 4;
    if (b->cplinu)
        bands = b->cplbegf > 2 ? 4 : b->cplbegf > 0 ? 3 : 2;
    for (int band = 0; band < bands; ++band) {
        if (!b->rematflg[band])
            continue;
        int last = kRematrixEnd[band];
        if (b->cplinu && band == bands - 1)
            last = 36 + 12 * b->cplbegf;
        for (int bin = kRematrixStart[band]; bin <= last; ++bin) {
            const float left = coefficients[0][bin];
            const float right = coefficients[1][bin];
            coefficients[0][bin] = left + right;
            coefficients[1][bin] = left - right;
        }
    }
}
