// The gap log: opening a gap where the data stops, closing it at the next
// pack with the clock found there, the local data rate on either side, and
// the cells' sector-to-time map.
#include "engine/io/read_gaps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/dvd_scan_extent.h"
#include "engine/io/read_gaps_state.h"
#include "engine/io/reading_session.h"
#include "engine/io/reading_session_state.h"

namespace {

// Packs further apart than this (a 2324-byte MPEG-1 pack spans two
// sectors) were not read one after the other: no rate between them.
constexpr int32_t kNeighbourSectors = 2;

// The gap still waiting for a pack after it, or null.
ReadGap* open_gap()
{
    auto& gaps = g_read_gaps.gaps;
    return !gaps.empty() && gaps.back().end_sector < 0 ? &gaps.back() : nullptr;
}

// The median ticks per sector of the rates kept; -1 without one.
double median_rate()
{
    const int32_t count = std::min(g_read_gaps.rate_count, kReadGapRateSamples);
    if (count == 0)
        return -1;
    std::array<double, kReadGapRateSamples> sorted = g_read_gaps.rates;
    std::sort(sorted.begin(), sorted.begin() + count);
    return count % 2 ? sorted[size_t(count / 2)] : (sorted[size_t(count / 2 - 1)] + sorted[size_t(count / 2)]) / 2;
}

ReadGap* open_gap_at(int32_t sector, bool unreadable)
{
    ReadGap* gap = open_gap();
    if (!gap) {
        ReadGap added;
        added.first_sector = sector;
        added.ticks_before = median_rate();
        // Only the pack right before the gap (or at its first sector, whose
        // tail was damaged) tells the time where it starts: its clock is
        // where that pack begins, so the pack's own sector is added.
        const int32_t before = g_read_gaps.last_clock_sector;
        if (before >= sector - 1 && before <= sector && g_read_gaps.last_clock >= 0)
            added.clock_before = g_read_gaps.last_clock +
                                 int64_t(double(sector - before) * std::max(added.ticks_before, 0.0) + 0.5);
        g_read_gaps.gaps.push_back(added);
        gap = &g_read_gaps.gaps.back();
        // The rates and the pack before belong to the gap's near side only.
        g_read_gaps.rate_count = 0;
        g_read_gaps.collecting_after = false;
        g_read_gaps.last_clock = -1;
        g_read_gaps.last_clock_sector = -2;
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
    g_read_gaps.collecting_after = true;
}

// The rate between this pack and the one read before it, when they are
// neighbours with a clock that runs forward.
void note_rate(int32_t sector, int64_t clock)
{
    const int32_t apart = sector - g_read_gaps.last_clock_sector;
    if (clock < 0 || g_read_gaps.last_clock < 0 || apart < 1 || apart > kNeighbourSectors ||
        clock < g_read_gaps.last_clock || open_gap())
        return;
    g_read_gaps.rates[size_t(g_read_gaps.rate_count % kReadGapRateSamples)] =
        double(clock - g_read_gaps.last_clock) / apart;
    ++g_read_gaps.rate_count;
    if (g_read_gaps.collecting_after && !g_read_gaps.gaps.empty()) {
        g_read_gaps.gaps.back().ticks_after = median_rate();
        g_read_gaps.collecting_after = g_read_gaps.rate_count < kReadGapRateSamples;
    }
}

void note_data_at(int32_t sector)
{
    g_read_gaps.last_data_sector = std::max(g_read_gaps.last_data_sector, sector);
}

// The seconds into `cell` at which its sector `at` (of `count`) begins: a
// loose file's lost head holds the time its time code measured, the rest
// of the cell the rest, each spread evenly.
double cell_time(const _CELL_INFO& cell, int64_t at, int64_t count)
{
    int64_t head = 0;
    double head_seconds = 0;
    const _TITLE_INFO* title = dvd_read_open_title();
    if (!title || !title->loose_files || !dvd_scan_cell_head(cell.first_sector, &head, &head_seconds) ||
        head >= count || head_seconds > cell.seconds)
        return cell.seconds * double(at) / double(count);
    if (at < head)
        return head_seconds * double(at) / double(head);
    return head_seconds + (cell.seconds - head_seconds) * double(at - head) / double(count - head);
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

double dvd_read_gap_clock_seconds(const ReadGap& gap)
{
    constexpr double kClockHz = 90000.0;
    if (gap.clock_before < 0 || gap.clock_after < 0 || gap.end_sector < gap.first_sector)
        return -1;
    // The clock difference itself, not a share of it by the rate around
    // the gap: the packs next to a gap come at the multiplexer's burst rate,
    // far above what a still stretch carries, so any rate-based bound would
    // scale the time the gap held down by the ratio of the two.
    const double ticks = std::max(double(gap.clock_after - gap.clock_before), 0.0);
    return ticks / kClockHz;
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
                return start + cell_time(cell, at, count);
            if (at < 0 && cell.first_sector < next_first) {
                next_first = cell.first_sector;
                next_start = start;
            }
        }
        start += cell.seconds;
    }
    return next_start >= 0 ? next_start : start;
}

bool dvd_read_data_extent(int32_t* first_pack, int32_t* last_data)
{
    if (g_read_gaps.first_pack_sector < 0 || !first_pack || !last_data)
        return false;
    *first_pack = g_read_gaps.first_pack_sector;
    *last_data = g_read_gaps.last_data_sector;
    return true;
}

void read_gaps_note_pack(int32_t sector, int64_t clock)
{
    close_gap(sector, clock);
    note_rate(sector, clock);
    note_data_at(sector);
    if (g_read_gaps.first_pack_sector < 0 || sector < g_read_gaps.first_pack_sector)
        g_read_gaps.first_pack_sector = sector;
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
    note_data_at(sector);
}

void read_gaps_note_unreadable(int32_t sector)
{
    open_gap_at(sector, true);
}
