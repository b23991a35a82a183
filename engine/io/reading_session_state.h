// State of the reading session: one engine-wide instance, g_read_session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ifo/title_list.h"

struct ReadSessionFiles {
    // Lives from dvd_read_open to dvd_read_close.
    std::string name_text;            // the stripper's input name (NULs inside for a list)
    std::vector<std::string> names;
    std::vector<int32_t> file_sizes;  // 2048-byte sectors per file
    // Buffer size + one sector, left uninitialised: only the bytes below the
    // output count are ever read, and a bulk buffer of many megabytes would
    // otherwise be written in full at every open.
    std::unique_ptr<uint8_t[]> output;
    int64_t buffer_size = 0;
    int32_t mode = 1;
    int32_t title = -1;
    // The engine's own copy of the title being read: its cells with those
    // of other angles masked, so the caller's title list stays as it was
    // and a later open can choose another angle. The other fields are the
    // caller's title's (not owned).
    std::vector<_CELL_INFO> cells;
    _TITLE_INFO title_view{};
    int32_t has_title = 0;
    int32_t aspi_loaded = 0;
    int32_t open = 0;
};

struct ReadSessionPosition {
    // Reset by every seek.
    uint32_t out_count = 0;           // bytes in the output buffer
    uint32_t read_pos = 0;            // next byte to hand out
    int32_t current_cell = 0;
    int32_t cell_entered = 0;         // the input is inside the current cell already
    int32_t kept_sectors = 0;         // packs placed in the output (accounting only)
    int32_t current_sector = 0;
    int32_t bad_sector = 0;
    int32_t bad_pending = 0;          // bulk: a bad block follows the data on hand
    int32_t data_missing = 0;         // the files ended before the title's cells did
    int32_t bad_block_met = 0;        // reading ended at a block that cannot be read
    int32_t ended = 0;                // no more data
    // Every pack header the raw copy met began a block (DVD packs): a block
    // without one holds no pack. Streams of 2324-byte packs (VideoCD) have
    // payload blocks without any start code.
    int32_t raw_packs_aligned = 1;
    int32_t raw_zeros_from = -1;      // the first sector of the zero blocks just copied; -1 none
    // Input position: the reader's pack `base_count` is sector `base_sector`.
    int32_t base_sector = 0;
    int32_t base_count = 0;
    int32_t current_file = 0;
};

struct ReadSession {
    ReadSessionFiles files;
    ReadSessionPosition position;
};

extern ReadSession g_read_session;

// The title being read (the session's copy, see ReadSessionFiles), or null.
_TITLE_INFO* dvd_read_open_title();
// A cell of another angle (its ids were cleared at open).
bool dvd_read_cell_masked(const _CELL_INFO& cell);
// Message 13 ("Can't read"), a line break, a blank and the quoted name.
void dvd_read_show_cannot_read(const char* name);

// Sector of the input pack the stripper stands on.
int32_t dvd_read_input_sector();
// Internal steps (reading_session_refill.cpp).
int32_t dvd_read_refill();
int32_t dvd_read_sectors(int32_t n);
int32_t dvd_read_seek_file(int32_t sector);
int32_t dvd_read_restart_strip();
// The output writer of kept packs.
int32_t fio_write_output(const uint8_t* bytes, int32_t length);
