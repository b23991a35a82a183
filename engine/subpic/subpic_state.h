// The subpicture decoder's state: one global record, g_subpic, in groups by
// lifetime. A lifetime is reset by assigning a default-constructed group.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

// A unit's size field is 16 bits, so no unit is larger than this; the
// assembly buffer holds one whole unit and never more.
constexpr int32_t kSubpicUnitBufferSize = 65536;

// Held from the title's open to its close (set by the title decoder).
struct SubpicSettings {
    int32_t stream = -1;          // -1: no subtitles
    int32_t colour_flag = 1;      // non-zero: the title's palette
    int32_t vertical_shift = 0;   // picture lines
    uint8_t title_palette[16][3] = {};  // {Y, Cr, Cb}
    // Geometry of the pictures the overlay is drawn for and blended into.
    int32_t width = 0;
    int32_t height = 0;
    int32_t chroma_format = 1;    // MPEG-2 chroma_format: 1 is 4:2:0
};

// Held from subpic_init to subpic_free_planes (or a geometry change): four
// planes of width x height bytes, rows packed.
struct SubpicPlanes {
    std::vector<uint8_t> y;
    std::vector<uint8_t> cb;
    std::vector<uint8_t> cr;
    std::vector<uint8_t> alpha;   // contrast x 16; 0 is transparent
};

// Assembly of one unit from payload pieces; reset after each unit.
struct SubpicAssembly {
    int32_t fill = 0;              // unit bytes in the buffer
    bool header_read = false;      // unit_size and control_offset are valid
    int32_t unit_size = 0;
    int32_t control_offset = 0;
    double unit_time_base = 0.0;   // time base of the packet that began the unit
};

// Packet bookkeeping of the caller's hand-over (subpic_begin_packet); reset
// by subpic_init.
struct SubpicPackets {
    bool marked = false;           // the caller announces its packets
    bool may_start_unit = true;    // the current packet may begin a unit
    double time_base = 0.0;        // of the last packet that carried a PTS
};

// Counts since subpic_init, for the developer tool and the tests.
struct SubpicCounters {
    int32_t units_parsed = 0;      // completed units, shown or not
    int32_t units_dropped = 0;     // headers refused and unfinished units dropped
};

// The last unit parsed; replaced by each completed unit.
struct SubpicUnit {
    bool on_hand = false;          // an overlay is in the planes
    double display_start = 0.0;    // seconds
    double display_stop = std::numeric_limits<double>::infinity();
    int32_t start_delay = 0;       // raw delay of the first sequence (1/88 s ticks as used here)
    int32_t stop_delay = -1;       // raw delay of the last sequence read; -1 when none
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int32_t top_offset = 4;        // run-length data of each field, from the unit start
    int32_t bottom_offset = 4;
    uint16_t contrast_word = 0;
    uint16_t colour_word = 0;
    uint8_t contrast_map[4] = {};  // by pixel value 0..3
    uint8_t colour_map[4] = {};    // palette index by pixel value 0..3
    uint8_t palette[16][3] = {};   // {Y, Cr, Cb} used for this unit
    // Picture rows that received a visible pixel; empty when first > last.
    int32_t band_first = 0;
    int32_t band_last = -1;
};

// A parsed unit as the title decoder blends it into pictures it hands out
// later: its display interval and a copy of the overlay's band rows.
struct SubpicKeptUnit {
    double display_start = 0.0;
    double display_stop = std::numeric_limits<double>::infinity();
    int32_t band_first = 0;        // picture rows of the band; empty when first > last
    int32_t band_last = -1;
    // Band rows only, picture width bytes each.
    std::vector<uint8_t> y;
    std::vector<uint8_t> cb;
    std::vector<uint8_t> cr;
    std::vector<uint8_t> alpha;
};

// The pictures waiting in the title decoder's frame queue reach back this
// many units at most: the queue holds under two seconds of pictures, and a
// subtitle that lasts less than a quarter of a second is rare.
constexpr int32_t kSubpicKeptUnits = 8;

// The last units parsed, oldest first; emptied by subpic_init,
// subpic_free_planes and a change of geometry.
struct SubpicHistory {
    std::deque<SubpicKeptUnit> units;
};

// Reading and drawing inside one unit's parse.
struct SubpicRender {
    int32_t read_position = 0;     // byte index into the buffer
    int32_t read_limit = 0;        // reads at or past it yield 0 and set overrun
    bool low_nibble = false;       // the next nibble is the low half of the current byte
    bool overrun = false;
    int32_t area_x = 0;            // area's top-left corner in the picture
    int32_t area_y = 0;
    int32_t area_width = 0;
    int32_t area_height = 0;
    int32_t x = 0;                 // position in the line
    int32_t line = 0;              // line from the area top
    bool done = false;             // the field reached the area height
};

struct SubpicState {
    SubpicSettings settings;
    SubpicPlanes planes;
    SubpicAssembly assembly;
    SubpicPackets packets;
    SubpicCounters counters;
    SubpicUnit unit;
    SubpicHistory history;
    SubpicRender render;
    std::array<uint8_t, kSubpicUnitBufferSize> buffer{};
};

extern SubpicState g_subpic;
