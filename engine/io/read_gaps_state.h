// State of the gap log: one engine-wide instance, g_read_gaps.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ifo/title_list.h"
#include "engine/io/read_gaps.h"

struct ReadGapLog {
    // Lives from one seek to the next.
    std::vector<_CELL_INFO> cells;    // the title's cells at the seek (other angles masked)
    std::vector<ReadGap> gaps;
    int64_t last_clock = -1;          // of the last pack read since the seek; -1 none
    int32_t last_clock_sector = -2;   // where that pack is
};

extern ReadGapLog g_read_gaps;
