// The engine's title list: one title per program chain of a DVD-Video title
// set (or the one pseudo title of loose MPEG files), with its cells, times,
// audio and subpicture menu texts and its subpicture palette.
//
// Ownership: every text, the cell arrays and the title array are owned by
// the list and come from the C heap (std::malloc / std::calloc), so that any
// builder of a list (the IFO parser, the loose-file scan) and every owner
// frees them alike through ifo_free_title_list. Build texts with
// ifo_copy_text.
#pragma once

#include <cstdint>

// One cell of a title (24 bytes).
struct _CELL_INFO {
    uint32_t first_sector;   // first 2048-byte sector over the title set's VOB list
    uint32_t last_sector;    // last sector, same counting
    uint16_t vob_id;         // from the cell position table (loose files: file number from 1)
    uint8_t cell_id;         // from the cell position table
    uint8_t angle;           // high nibble: angles of the block; low nibble: this cell's angle; 0x11 outside a block
    int32_t program;         // program number from 0 (loose files: file index from 0)
    double seconds;          // cell playback time
};
static_assert(sizeof(_CELL_INFO) == 24, "a cell is 24 bytes");

enum : int {
    kTitleMaxStreams = 32,    // audio and subpicture entries per title
    kTitleMaxIfoAudio = 8,    // audio streams a DVD-Video title set can declare
    kTitlePaletteSize = 16,   // colours of the subpicture colour table
};

// One title: a program chain, or the loose-file pseudo title.
struct _TITLE_INFO {
    char* description;                     // "[%02u] Length:%02u:%02u:%02u", owned
    int32_t cell_count;
    _CELL_INFO* cells;                     // cell_count cells, owned; null when none
    int32_t loose_files;                   // 0 for an IFO title
    double duration;                       // seconds; written by the reading session
    uint8_t palette[kTitlePaletteSize][3]; // {Y, Cr, Cb} per colour
    int32_t audio_count;                   // entries used (at most 8 from an IFO)
    char* audio_text[kTitleMaxStreams];    // owned
    int32_t audio_format[kTitleMaxStreams];// IFO audio format code per entry
    int32_t audio_stream[kTitleMaxStreams];// stream number 0-7 per entry
    int32_t subpic_count;                  // entries used (at most 32)
    char* subpic_text[kTitleMaxStreams];   // owned
    int32_t subpic_stream[kTitleMaxStreams];// stream number 0-31 per entry
    double display_aspect;                 // shown width / height from the title set's video
                                           // attributes; 0 not given (loose files, reserved codes)
    // Loose files: bit n set when the scan met packets of audio (or
    // subpicture) stream n. Every stream number is listed, the others as
    // free channels, so that a stream choice can be shown for any; only
    // these carry anything. 0 for an IFO title, whose list is its own.
    uint32_t audio_carried;
    uint32_t subpic_carried;
};

// The titles of one source.
struct _TITLE_LIST {
    int32_t count;
    _TITLE_INFO* titles;   // count titles, owned
};

// The list the last parse (or loose-file scan) built; the windows take it
// over and zero it.
extern _TITLE_LIST g_title_list;

// Frees every title of `list` (cells, description, all non-null texts) and
// the title array, and sets the pair to {0, null}. {0, null} is a no-op.
void ifo_free_title_list(_TITLE_LIST* list);
// ifo_free_title_list(&g_title_list).
void dvd_free_titles();
// A heap copy of `text` (exact length) for a title's owned text fields;
// null for a null text or when memory runs out.
char* ifo_copy_text(const char* text);
