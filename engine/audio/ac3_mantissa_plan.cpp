// The plain plan builder (ac3_dsp.h): bin by bin, as the mantissa reader
// would meet the codes.
#include "engine/audio/ac3_mantissa_plan.h"

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_state.h"
#include "engine/audio/ac3_tables.h"

using namespace ac3_plan;

namespace {

// A pointer's grouped quantiser (0..2), or -1.
constexpr int8_t kGroupOfBap[16] = {-1, 0, 1, -1, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// A step's fields but its position.
struct StepShape {
    uint16_t base, last;
    uint8_t right, index_shift, own_shift;
};

// A step that reads no code: its level is the table's entry at `base`.
constexpr StepShape entry_step(int base)
{
    return {static_cast<uint16_t>(base), 0xFFFF, 32, 32, 32};
}

// The step of a pointer read as one code of its own (3, 5, 6..15) or of
// none (0).
constexpr StepShape single_step(int bap)
{
    if (bap == 3)
        return {kLevels7Base, 6, 32 - 3, 0, 32};
    if (bap == 5)
        return {kLevels15Base, 14, 32 - 4, 0, 32};
    if (bap >= 6) {
        const uint8_t right = static_cast<uint8_t>(32 - ac3_tables::kMantissaBits[bap]);
        return {kZeroBase, 0xFFFF, right, 32, right};
    }
    return entry_step(kZeroBase);
}

void set_step(Ac3MantissaSteps& steps, int i, uint32_t position, const StepShape& shape)
{
    steps.position[i] = static_cast<uint16_t>(position);
    steps.base[i] = shape.base;
    steps.last[i] = shape.last;
    steps.right[i] = shape.right;
    steps.index_shift[i] = shape.index_shift;
    steps.own_shift[i] = shape.own_shift;
}

}  // namespace

void ac3_mantissa_plan_plain(Ac3MantissaPlan* plan)
{
    uint32_t position = 0;
    int dithered = 0;
    int seen[3] = {0, 0, 0};         // grouped levels by quantiser
    int opened[3] = {-1, -1, -1};    // where the last group begun in the run starts
    for (int i = 0; i < plan->count; ++i) {
        const int bap = plan->bap[i] & 15;
        const int kind = kGroupOfBap[bap];
        if (kind >= 0) {
            const GroupShape& g = kGroupShapes[kind];
            const int rank = seen[kind]++;
            const int j = rank - plan->entry_pending[kind];
            if (j < 0) {
                set_step(plan->steps, i, 0, entry_step(kCarriedBase + 4 * kind + rank));
                continue;
            }
            const int member = j % g.size;
            if (member == 0) {
                opened[kind] = static_cast<int>(position);
                position += g.bits;
            }
            set_step(plan->steps, i, static_cast<uint32_t>(opened[kind]),
                     {static_cast<uint16_t>(g.base + member), g.last, static_cast<uint8_t>(32 - g.bits), 2, 32});
        } else if (bap == 0) {
            set_step(plan->steps, i, 0, entry_step(plan->dither ? kDitherBase + dithered++ : kZeroBase));
        } else {
            const StepShape shape = single_step(bap);
            set_step(plan->steps, i, position, shape);
            position += 32u - shape.right;
        }
    }
    // Whole vectors of steps for the vector builder's stores.
    for (int i = plan->count; i % 8 != 0; ++i)
        set_step(plan->steps, i, 0, entry_step(kZeroBase));
    finish_plan(plan, seen, opened, position, dithered);
}

void ac3_plan::finish_plan(Ac3MantissaPlan* plan, const int seen[3], const int opened[3], uint32_t bits,
                           int dithered)
{
    plan->bits = bits;
    plan->dithered = static_cast<uint16_t>(dithered);
    for (int k = 0; k < 3; ++k) {
        const int size = kGroupShapes[k].size, pending = plan->entry_pending[k];
        const int past = seen[k] - pending;   // levels from groups begun in the run
        const int left = past <= 0 ? -past : (size - past % size) % size;
        plan->exit_pending[k] = static_cast<uint8_t>(left);
        plan->exit_group[k] = static_cast<int16_t>(past > 0 && left > 0 ? opened[k] : -1);
    }
    plan->valid = true;
}
