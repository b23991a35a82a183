// The gap log: opening a gap where the data stops, closing it at the next
// pack with the clock found there, and the cells' sector-to-time map.
#include "engine/io/read_gaps.h"

#include <cstddef>
#include <cstdint>

#include "engine/io/read_gaps_state.h"
#include "engine/io/reading_session.h"
#include "engine/io/reading_session_state.h"

namespace {

// The gap still waiting for a pack after it, or null.
ReadGap* open_gap()
{
    auto& gaps = g_read_gaps.gaps;
    return !gaps.empty() && gaps.back().end_sector < 0 ? &gaps.back() : nullptr;
}

ReadGap* open_gap_at(int32_t sector, bool unreadable)
{
    ReadGap* gap = open_gap();
    if (!gap) {
        ReadGap added;
        added.first_sector = sector;
        // Only the pack right before the gap tells the time where it starts.
        if (g_read_gaps.last_clock_sector >= sector - 1 && g_read_gaps.last_clock_sector <= sector)
            added.clock_before = g_read_gaps.last_clock;
        g_read_gaps.gaps.push_back(added);
        gap = &g_read_gaps.gaps.back();
    }
    gap->unreadable = gap->unreadable || unreadable;
    return gap;
}

void close_gap(int32_t sector, int64_t clock)
{
    ReadGap* gap = open_gap();
    if (!gap)
        return;
    // A pack before the gap's start belongs to an earlier read position
    // (a seek back): the gap stays open.
    if (sector < gap->first_sector)
        return;
    gap->end_sector = sector;
    gap->clock_after = clock;
}

}  // namespace

void dvd_read_gaps_clear()
{
    g_read_gaps = ReadGapLog{};
    if (const _TITLE_INFO* title = dvd_read_open_title(); title && title->cells)
        g_read_gaps.cells.assign(title->cells, title->cells + title->cell_count);
}

int32_t dvd_read_gap_count()
{
    return int32_t(g_read_gaps.gaps.size());
}

bool dvd_read_gap(int32_t index, ReadGap* gap)
{
    if (index < 0 || index >= dvd_read_gap_count() || !gap)
        return false;
    *gap = g_read_gaps.gaps[size_t(index)];
    return true;
}

double dvd_read_map_time(int32_t sector)
{
    double start = 0.0;
    double next_start = -1.0;       // of the first cell after the sector
    uint32_t next_first = UINT32_MAX;
    for (const _CELL_INFO& cell : g_read_gaps.cells) {
        if (cell.last_sector >= cell.first_sector && !dvd_read_cell_masked(cell)) {
            const int64_t at = int64_t(sector) - cell.first_sector;
            const int64_t count = int64_t(cell.last_sector) - cell.first_sector + 1;
            if (at >= 0 && at < count)
                return start + cell.seconds * double(at) / double(count);
            if (at < 0 && cell.first_sector < next_first) {
                next_first = cell.first_sector;
                next_start = start;
            }
        }
        start += cell.seconds;
    }
    return next_start >= 0 ? next_start : start;
}

void read_gaps_note_pack(int32_t sector, int64_t clock)
{
    close_gap(sector, clock);
    g_read_gaps.last_clock = clock;
    g_read_gaps.last_clock_sector = sector;
}

void read_gaps_note_skipped(int32_t first, int32_t count)
{
    if (count > 0)
        open_gap_at(first, false);
}

void read_gaps_note_data(int32_t sector)
{
    close_gap(sector, -1);
}

void read_gaps_note_unreadable(int32_t sector)
{
    open_gap_at(sector, true);
}
