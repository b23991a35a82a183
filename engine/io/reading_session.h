// The reading session: turns the cells of one title in a list of VOB files
// (or one loose MPEG file) into a continuous program stream, read through
// the pack stripper into an output buffer and handed out in chunks; seeks
// by sector over the whole file list. Two reading styles: interactive
// (16-sector refills, a box on a bad block) and bulk (whole-buffer refills,
// a bad block remembered quietly). One session at a time.
#pragma once

#include <cstdint>

// Read modes: 1-3 go through the pack stripper (alike); 4 copies the
// cells' sectors without stripping.
enum : int32_t {
    kReadModeStrip = 1,
    kReadModeRaw = 4,
};

// Output accounting limits.
constexpr int64_t kReadInteractiveLimit = 0x100000;   // bytes an interactive refill may place
constexpr int64_t kReadNoTitleGather = 0x80000;       // bytes a refill without a title gathers
constexpr int32_t kReadInteractiveSectors = 16;

// Opens the session on `count` files. `title` indexes g_title_list (-1: no
// title, the whole input is read, as for scanning); the session reads its
// own copy of the title's cells, in which angle above 0 masks the cells of
// other angles (g_title_list keeps them; only the title's duration is
// written there). `buffer_mb` 0 means 1. 1 or 0.
int32_t dvd_read_open(int32_t count, const char* const* names, int32_t mode,
                      int32_t use_aspi, int32_t angle, int32_t title,
                      int32_t buffer_mb, int32_t tmp_mode, int32_t strip_flag);
int32_t dvd_read_close();
// Fills `length` bytes: length, 0 at the end of data (a last partial chunk
// is handed out padded with zeros first), -1 once a bad block was met in
// bulk mode or the files ended before the title's cells (after the data
// read before it).
int32_t dvd_read_fill(uint8_t* buffer, int32_t length);
// Repositions to `sector` over the whole file list: >= 0 on success, -1
// when the sector is outside the files or the title's cells, or the
// stripper cannot restart.
int32_t dvd_read_seek(int32_t sector);
void dvd_set_bulk_read(int32_t flag);

int32_t dvd_read_current_sector();
int32_t dvd_read_bad_sector();
// 1 when reading ended because the title's cells reach past the end of
// its files (a VOB part missing or cut short); the bad sector is the first
// sector that is not there.
int32_t dvd_read_data_missing();
// 1 when reading ended at a block that cannot be read (in either style),
// since the last seek.
int32_t dvd_read_bad_block_met();
// Index (from 0) of the open file of the list.
int32_t dvd_read_current_file();
int32_t dvd_read_file_sectors(int32_t index);
int32_t dvd_read_files_before();
// Index of the first cell of the title whose range holds `sector` or, when
// none does, that begins after it; -1 past the last cell.
int32_t dvd_read_find_cell(int32_t sector);
// The input name the stripper opens: one file name, or ":" and the names
// each ended by a NUL, the list by an empty name.
const char* dvd_read_name_text();
// The title being read (-1: none).
int32_t dvd_read_title_index();
