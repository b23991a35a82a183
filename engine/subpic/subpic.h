// DVD subpicture decoder: assembles the subpicture units (SPUs) of the chosen
// subtitle stream from private-stream-1 payloads, parses their display
// control sequences, decodes the run-length coded bitmap of both fields into
// four overlay planes the size of the picture (Y, Cb, Cr, alpha) and blends
// the overlay into decoded pictures inside the unit's display interval.
//
// The module depends on nothing else in the engine: the picture geometry,
// the title's palette, the options and each packet's time stamp come in
// through the setters below. State lives in subpic_state.h.
//
// Call order for the title decoder:
//   open:  subpic_set_options, subpic_set_palette,
//          subpic_set_picture_geometry (g_mpeg2's coded size and chroma
//          format), subpic_init
//   seek:  subpic_free_planes (from frame_queue_free), subpic_init
//   demux: per private-stream-1 packet of the chosen sub-stream,
//          subpic_begin_packet, then subpic_add_data for each piece of its
//          payload
//   store: per picture, subpic_set_picture_geometry (no-op while unchanged)
//   hand-out: per picture, subpic_blend_at(picture time, ...), once the
//          demultiplexer has read past that time (a subtitle's packets
//          travel behind the video of its time)
#pragma once

#include <cstdint>

// Largest subpicture stream number (sub-streams 0x20-0x3F of private stream 1).
constexpr int32_t kSubpicMaxStream = 31;

// A stream choice that burns subtitles: 0..31. Anything else (the -1 and 255
// that the reading options use for "none", or a stray value) means none.
inline bool subpic_stream_is_chosen(int32_t stream)
{
    return stream >= 0 && stream <= kSubpicMaxStream;
}

// Options of the open title: the subpicture stream (outside 0..31: none),
// the colour flag (non-zero: the title's palette; 0: entry 0 black, every
// other entry white) and the vertical shift in picture lines.
void subpic_set_options(int32_t stream, int32_t colour_flag, int32_t vertical_shift);

// The stream chosen by subpic_set_options, or -1 when none.
int32_t subpic_selected_stream();

// The title's 16-colour subpicture palette, {Y, Cr, Cb} per entry (the
// _TITLE_INFO palette). Copied; read when a unit is rendered.
void subpic_set_palette(const uint8_t palette[16][3]);

// Picture geometry: luminance width and height and the MPEG-2 chroma_format
// (1 4:2:0, 2 4:2:2, 3 4:4:4). When it differs from the current geometry and
// the overlay planes exist, they are made again at the new size (empty) and
// the overlay on hand is dropped. Sizes outside 1..4096 leave no planes.
void subpic_set_picture_geometry(int32_t width, int32_t height, int32_t chroma_format);

// Allocates the overlay planes for the current geometry (Y 0, Cb and Cr 128,
// alpha 0) and resets assembly; no overlay is on hand afterwards.
void subpic_init();

// Frees the overlay planes (frame_queue_free at close and seek).
void subpic_free_planes();

// Announces the next private-stream-1 packet of the chosen sub-stream, before
// its payload pieces go to subpic_add_data. `has_time_stamp` is non-zero when
// its PES header carried a PTS; `time_base_seconds` is then the title time of
// that PTS (ps_elapsed_seconds() + PTS in ms x 0.001). A packet with a time
// stamp begins a unit: any unfinished unit is dropped, and the unit takes
// this packet's time as its time base. After a seek or a broken unit,
// payloads are ignored until such a packet arrives. A caller that never
// calls this gets every payload appended, with a time base of 0.
void subpic_begin_packet(int32_t has_time_stamp, double time_base_seconds);

// Appends a payload piece; parses and renders every unit it completes.
// Always returns 1.
int subpic_add_data(const uint8_t* payload, int length);

// True when an overlay is on hand (planes exist and a unit was rendered) and
// start <= t <= stop of its display interval. A unit with no stop sequence
// is shown until the next unit replaces it.
bool subpic_is_shown_at(double seconds);

// Blends into a picture of `width` x `height` (4:2:0 planes as for
// subpic_blend) the unit whose display holds `seconds`: of the units parsed
// lately, the last one whose display start is at or before `seconds`, when
// `seconds` is at or before its stop (a unit replaces the one before it
// from its start on). False, and the picture untouched, when none shows or
// the size is not the current geometry.
bool subpic_blend_at(double seconds, int32_t width, int32_t height, uint8_t* y, uint8_t* u,
                     uint8_t* v);

// Blends the overlay's band of the unit parsed last into a picture of the
// current geometry: Y is
// width x height bytes, U and V (for 4:2:0) width/2 x height/2, rows
// packed. Only 4:2:0 blends chroma; the video decoder accepts no other
// chroma format. No-op without planes or overlay.
void subpic_blend(uint8_t* y, uint8_t* u, uint8_t* v);
