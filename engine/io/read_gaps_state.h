// State of the gap log: one engine-wide instance, g_read_gaps.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/ifo/title_list.h"
#include "engine/io/read_gaps.h"

// Ticks per sector between neighbouring packs kept for the local rate:
// enough that one pause of the multiplexer's clock does not move the
// median.
constexpr int32_t kReadGapRateSamples = 16;

struct ReadGapLog {
    // Lives from one clear to the next.
    std::vector<_CELL_INFO> cells;    // the title's cells at the seek (other angles masked)
    std::vector<ReadGap> gaps;
    int64_t last_clock = -1;          // of the last pack read since the seek; -1 none
    int32_t last_clock_sector = -2;   // where that pack is
    int32_t first_pack_sector = -1;   // the first sector that began with a pack header
    int32_t last_data_sector = -1;    // the last sector that held a pack's data
    // Ticks per sector between neighbouring packs since the last gap
    // opened (a ring); they measure the rate before the next gap and, while
    // the last gap's after side has fewer than kReadGapRateSamples, after it.
    std::array<double, kReadGapRateSamples> rates{};
    int32_t rate_count = 0;
    bool collecting_after = false;    // the last gap's ticks_after still grows
};

extern ReadGapLog g_read_gaps;
