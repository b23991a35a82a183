// The pack stripper: walks a program stream pack by pack through the block
// reader and marks for the reading session's output the packs that belong
// to the cells of the title being read, following the DVD navigation packs'
// VOB and cell ids. It counts packets and bytes per stream and per
// private-stream-1 sub-stream, can renumber streams and reports what it
// meets to the engine's log. One stripper, in engine globals.
#pragma once

#include <cstdint>

#include "engine/ifo/title_list.h"
#include "engine/io/block_file.h"

// Called with the packet's payload in the pack, the stream id byte and the
// entry's user data; a zero result stops the stripper.
using StripCallback = int32_t (*)(uint8_t* payload, uint8_t* stream_id, int32_t user_data);

// One stream id, or one private-stream-1 sub-stream id.
struct _STREAM_ENTRY {
    StripCallback callback = nullptr;
    int32_t user_data = 0;
    uint32_t packets = 0;
    uint32_t bytes = 0;          // payload bytes met
    double first_pts = 0.0;      // first PTS met, in milliseconds (0 until one is met)
    uint8_t new_id = 0;          // id written back into the pack
    uint8_t save = 1;            // packets of this stream are kept
    uint8_t reported = 0;
};

constexpr int kStripIds = 256;

enum : int32_t {
    kStripFlagReport = 0x02,
    kStripFlagsDefault = 7,
};

// Results of strip_init and strip_process_pack.
enum : int32_t {
    kStripOk = 0,
    kStripEnd = 1,
    kStripStopped = 2,       // a callback asked to stop
    kStripNotOpen = 3,
    kStripUnreadable = 4,    // strip_init: the input does not open
    kStripOutputFull = 6,
    kStripLost = 8,          // read error
};

struct _STRIP_STATE {
    const char* input = nullptr;     // the reading session's name text
    int32_t save = 1;
    int32_t flags = kStripFlagsDefault;
    _FIO_BLOCK* reader = nullptr;
    int32_t stream_id = 0;
    int32_t sub_id = 0;
    int32_t vob_id = -1;             // from the last navigation pack
    int32_t cell_id = -1;
    int32_t packet_pack = 0;
    int32_t packet_pos = 0;
    int32_t packet_len = 0;
    _STREAM_ENTRY* entry = nullptr;  // entry of the current packet
    uint32_t packs = 0;
    uint32_t system_headers = 0;
    uint8_t seq_reported = 0;
    uint8_t cell_wanted = 1;
    uint8_t open = 0;
    // The reader's pack number when it was closed, so that the reading
    // session can still name the sector where a read error ended it.
    int32_t closed_at_pack = 0;
    // Readable sectors passed over, wholly or from the damage on, because
    // they did not hold packs (zeroed or garbage sectors of a damaged copy),
    // since the last reset.
    uint32_t skipped_sectors = 0;
};

extern _STRIP_STATE g_strip;
extern _STREAM_ENTRY g_strip_streams[kStripIds];
extern _STREAM_ENTRY g_strip_subs[kStripIds];

// Clears the stripper and both tables; input = the reading session's name.
void strip_reset_state();
// Opens the block reader on state->input: kStripOk or kStripUnreadable
// (message 13 with the name).
int32_t strip_init(_STRIP_STATE* state, _STREAM_ENTRY* streams, _STREAM_ENTRY* subs);
// Processes the next unit of the stream (a pack header, system header or
// packet). `cells` null or `check` 0: every cell is wanted.
int32_t strip_process_pack(_STRIP_STATE* state, _STREAM_ENTRY* streams, _STREAM_ENTRY* subs,
                           int32_t cell_count, const _CELL_INFO* cells, int32_t check);
void strip_close(_STRIP_STATE* state);
int32_t strip_exit(_STRIP_STATE* state);
// Whether the cell (VOB id, cell id) is one of `cells`; records the ids.
bool strip_check_cell(int32_t vob_id, int32_t cell_id, int32_t check, int32_t cell_count,
                      const _CELL_INFO* cells, _STRIP_STATE* state);
// Opens and processes until a non-zero result (no reading path uses it).
int32_t strip_run(_STRIP_STATE* state, _STREAM_ENTRY* streams, _STREAM_ENTRY* subs,
                  int32_t cell_count, const _CELL_INFO* cells, int32_t check);
