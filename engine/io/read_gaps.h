// Where a title's data was missing while it was read: runs of sectors the
// reader passed over because they held no pack (zeroed or garbage sectors
// of a rescue copy), could not be read, or were not there at all (files
// ending before the cells). Each gap keeps the source's clock (the pack
// headers' SCR) where it begins and where it ends, and the local data rate
// on either side, so that the time it takes from the title is measured from
// the source itself, never from the pictures delivered after rate
// conversion. The log lives from one seek (dvd_seek_sector) to the next,
// across the decoder's own skip-ahead after a read error and across the
// close at the end of the data; opening or closing a title empties it.
#pragma once

#include <cstdint>

struct ReadGap {
    int32_t first_sector = 0;     // over the whole file list
    int32_t end_sector = -1;      // one past the last; -1: no pack came after it
    // The clock (SCR, 90 kHz) where the gap's first sector begins: the
    // last pack before it plus that pack's own sector by the local rate;
    // -1 none.
    int64_t clock_before = -1;
    int64_t clock_after = -1;     // SCR of the first pack read after it; -1 none
    // Clock ticks one sector takes on either side (the median over the
    // packs read next to it); -1 unknown.
    double ticks_before = -1;
    double ticks_after = -1;
    bool unreadable = false;      // a read error or absent data, not merely no pack
};

// Empties the log and takes the open title's cells as its sector-to-time
// map (called by every seek of the title decoder's user, and by the
// title's open and close with no cells).
void dvd_read_gaps_clear();
int32_t dvd_read_gap_count();
// Gap `index` of the log in reading order; false outside it.
bool dvd_read_gap(int32_t index, ReadGap* gap);
// The seconds a gap took by the source's clock for exactly its sectors;
// -1 where a side has no clock.
double dvd_read_gap_clock_seconds(const ReadGap& gap);
// The title time at which `sector` begins by the cells' sector-to-time
// map, each cell's seconds spread evenly over its sectors: a sector between
// cells at the start of the next one, one past every cell at the title's
// end.
double dvd_read_map_time(int32_t sector);
// The sectors since the clear that began with a pack header (first) and
// that held a pack's data at all (last); false when none did.
bool dvd_read_data_extent(int32_t* first_pack, int32_t* last_data);

// What the reader meets (the pack stripper and the reading session).
// A pack header at `sector` with its clock reference (-1: none readable).
void read_gaps_note_pack(int32_t sector, int64_t clock);
// `count` sectors from `first` passed over as holding no pack.
void read_gaps_note_skipped(int32_t first, int32_t count);
// A sector that holds a pack's data but no pack header (the raw copy of
// loose files cannot tell more): it ends a gap, with no clock after it.
void read_gaps_note_data(int32_t sector);
// From `sector` on nothing could be read (a bad block, the files ending).
void read_gaps_note_unreadable(int32_t sector);
