// The tests' build of lumadra-dump only: LUMADRA_DUMP_PLACE_FAULTS="N,M,..."
// fails the writer's Nth, Mth ... rename of the run (counted from 1, an
// undo's included) with EIO through the writer's fault seam, so that a test
// can fail a step and then its undo, as a disk that stops taking changes
// would.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/output_files.h"

namespace {

std::vector<int> planned_faults(const char* plan)
{
    std::vector<int> faults;
    for (char* end = nullptr; *plan; plan = *end ? end + 1 : end) {
        faults.push_back(int(std::strtol(plan, &end, 10)));
        if (end == plan)
            break;  // not a number: the plan ends there
    }
    return faults;
}

const bool installed = [] {
    const char* plan = std::getenv("LUMADRA_DUMP_PLACE_FAULTS");
    if (!plan)
        return false;
    SetPlaceFaultHookForTesting([faults = planned_faults(plan), renames = 0](const std::string&) mutable {
        ++renames;
        return std::find(faults.begin(), faults.end(), renames) != faults.end() ? EIO : 0;
    });
    return true;
}();

}  // namespace
