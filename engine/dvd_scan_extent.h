// A loose file's cell by what its scan found: how many sectors the cell
// spans and how many seconds it plays, with what its damage took counted
// in, and where its end lies when its navigation packs say more than its
// data holds.
#pragma once

#include <cstdint>

#include "engine/demux/demux.h"

// A disc's VOB files are cut into parts of at most 1 GiB.
constexpr int64_t kVobPartSectors = 524288;
// A part that fills its size to within this many sectors is a whole part
// (authoring tools stop a little short of the limit).
constexpr int64_t kVobPartSlackSectors = 1024;

// How far a pack's clock reference runs ahead of the time stamps of the
// pictures it carries (the decoder's buffer delay, under a second on a DVD).
constexpr int64_t kBufferDelayMs = 1000;

// What the scan of one file found.
struct LooseFileFacts {
    double rate = 0;                  // the pictures' rate (after film detection)
    int32_t frames = 0;               // pictures found
    int64_t clock_ms = 0;             // the pictures' time stamps' span, each clock base's added
    int64_t first_picture_ms = -1;    // the earliest time stamp of the first clock base
    int64_t last_picture_ms = -1;     // the latest time stamp of the last clock base
    int64_t last_base_first_ms = -1;  // the earliest time stamp of the last clock base
    int64_t last_stamp_ms = -1;       // the last sound time stamp on the last clock base; -1 none
    int64_t last_clock_ms = -1;       // the last pack's clock reference on the last clock base; -1 none
    double last_base_frames = 0;      // the frames found since the last clock base began
    int64_t sectors = 0;              // the file's sectors, a last partial one included
    int32_t first_pack = -1;          // the first sector that began with a pack; -1 none
    int32_t last_data = -1;           // the last sector that held a pack's data
    // Sectors the reader passed over (no pack, unreadable) from about the
    // last picture found on.
    int64_t gap_sectors_after_last_picture = 0;
    VobTimes first_vob;               // the first and the last DSI's word
    VobTimes last_vob;
    // The first GOP header found: where its time code places its first
    // picture from the encode's first (-1 none), and that picture's time
    // stamp by the reference picture after the header (-1 unstamped).
    int64_t first_gop_code_ms = -1;
    int64_t first_gop_stamp_ms = -1;
};

struct LooseFileExtent {
    // The cell's sectors from the file's first; past the file's own
    // sectors where its end was cut off (the lost part's sectors at the
    // rate of the data found), so that the reader meets the missing data
    // and the cell's time maps onto its sectors.
    int64_t cell_sectors = 0;
    double seconds = 0;
    // Of `seconds`, the time at the file's end whose data is lost.
    double lost_tail_seconds = 0;
    // A lost head the file's time code measures: its sectors (those before
    // the first pack) hold these seconds, the rest of the cell the others;
    // 0 sectors where the cell's time spreads evenly over its sectors.
    int64_t head_sectors = 0;
    double head_seconds = 0;
};

// The cell of `file`; `next` is the file after it in the title (null for
// the last), which may carry on the same VOB.
LooseFileExtent loose_file_extent(const LooseFileFacts& file, const LooseFileFacts* next);

// Where a GOP header's time code (the 25 bits after its start code) places
// the GOP's first picture from the encode's first, in milliseconds at the
// sequence's `rate`; -1 for one no encoder writes.
int64_t mpeg_time_code_ms(uint32_t code, double rate);

// The lost head of the loose title's cell that begins at `first_sector`, as
// the last scan measured it (false where the cell's time spreads evenly).
bool dvd_scan_cell_head(uint32_t first_sector, int64_t* sectors, double* seconds);
