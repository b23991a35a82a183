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

// The step of a pointer read as one code of its own (3, 5, 6..15) or of
// none (0), its position aside.
constexpr Ac3MantissaStep single_step(int bap)
{
    if (bap == 3)
        return {0, 3, 0, kLevels7Base, 6};
    if (bap == 5)
        return {0, 4, 0, kLevels15Base, 14};
    if (bap >= 6)
        return {0, ac3_tables::kMantissaBits[bap], kAc3StepShifted, kZeroBase, 0xFFFF};
    return {0, 0, 0, kZeroBase, 0xFFFF};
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
        Ac3MantissaStep& step = plan->steps[i];
        const int kind = kGroupOfBap[bap];
        if (kind >= 0) {
            const GroupShape& g = kGroupShapes[kind];
            const int rank = seen[kind]++;
            const int j = rank - plan->entry_pending[kind];
            if (j < 0) {
                step = {0, 0, 0, static_cast<uint16_t>(kCarriedBase + 4 * kind + rank), 0xFFFF};
                continue;
            }
            const int member = j % g.size;
            if (member == 0) {
                opened[kind] = static_cast<int>(position);
                position += g.bits;
            }
            step = {static_cast<uint16_t>(opened[kind]), g.bits, kAc3StepRow,
                    static_cast<uint16_t>(g.base + member), g.last};
        } else if (bap == 0) {
            step = {0, 0, 0, static_cast<uint16_t>(plan->dither ? kDitherBase + dithered++ : kZeroBase),
                    0xFFFF};
        } else {
            step = single_step(bap);
            step.position = static_cast<uint16_t>(position);
            position += step.width;
        }
    }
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
