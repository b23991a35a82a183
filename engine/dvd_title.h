// The title decoder: opens one title of the title list (a DVD title or the
// pseudo title of loose MPEG files) with its reading, audio, subtitle and
// picture options, seeks by sector, hands out one picture at a time at the
// target frame rate with exactly the PCM that belongs to it, and closes.
// One title decoder at a time, in engine globals; functions return 1 for
// success and 0 for failure. Also the loose-file scan that builds the
// pseudo title.
#pragma once

#include <cstdint>

#include "engine/frame_info.h"

// Target frame rates, indexed by the reading options' frame-rate choice.
struct FrameRate {
    int32_t num;
    int32_t den;
    double value() const { return double(num) / den; }
};
inline constexpr FrameRate FrameRateTable[5] = {
    {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1},
};
constexpr int32_t kFrameRateCount = 5;
constexpr int32_t kFrameRateDefault = 2;   // 25 frames per second

// Field modes of the stored pictures.
enum : int32_t {
    kFieldAsDecoded = 0,
    kFieldWeaveTop = 1,      // even lines from the picture, odd from the previous one
    kFieldWeaveBottom = 2,   // odd lines from the picture, even from the previous one
    kFieldInterpolate = 3,   // even lines kept, odd lines interpolated
};

// The arguments of dvd_open_title, with the reading options' defaults.
struct TitleOpenArgs {
    int32_t file_count = 0;
    const char* const* file_names = nullptr;
    int32_t read_mode = 1;             // 1-3 through the pack stripper, 4 raw copy of the cells
    int32_t audio_stream = 0;          // 0-7
    int32_t audio_format = 0;          // IFO code: 0 AC-3, 2 MPEG-1, 3 MPEG-2 ext, 4 LPCM, 6 DTS; -1 any
    int32_t subpic_stream = -1;        // 0-31 burns that stream in; other values: none
    int32_t subtitle_shift = 0;
    int32_t subtitle_colour = 1;
    int32_t use_aspi = 1;
    int32_t audio_output = 0;          // 0, 1, 3 resample to 44100 Hz; 2 AC-3 to a file; 4 keep 48000 Hz
    int32_t target_rate = kFrameRateDefault;
    int32_t detect_film = 1;
    int32_t force_film = 0;
    double downmix_gain = 3.0;
    int32_t title = 0;
    int32_t angle = 1;
    int32_t idct = 0;                  // 0 MMX, 1 reference, 2 float, 4 SSE; 3 fails
    int32_t luma_filter = 0;
    int32_t luma_gain = 128;
    int32_t luma_offset = 0;
    int32_t av_sync = 0;
    int32_t field_mode = kFieldInterpolate;
    int32_t strip_flag = 1;
    int32_t dolby_downmix = 1;
    int32_t buffer_mb = 10;
    int32_t tmp_mode = 0;
    const char* raw_ac3_path = "none.ac3";
};

// What an open reports.
struct TitleOpenResult {
    double frame_rate = 0;     // source frame rate after film detection
    int32_t chroma_format = 0; // 1 4:2:0, 2 4:2:2, 3 4:4:4
    int32_t width = 0;         // coded width (a multiple of 16)
    int32_t height = 0;        // coded height
    double display_aspect = 0; // shown width / height, as dvd_get_display_aspect; 0 unknown
};

// Opens args.title of g_title_list; 1 with the first pictures decoded and
// queued, 0 (the title closed, a message shown) on failure.
int32_t dvd_open_title(const TitleOpenArgs& args, TitleOpenResult* result);

// Clears g_bulk_read and resynchronises at `sector` (over the whole file
// list) with message 6 on failure. 0 without an open title.
int32_t dvd_seek_sector(int32_t sector);
// Seeks to the picture shown at `seconds` of the title, from `sector`, where
// the title's map places that time: decoding starts at an I picture at or
// before it and the pictures before it are not handed out. 1, or 0 as
// dvd_seek_sector.
int32_t dvd_seek_time(int32_t sector, double seconds);
// Restarts decoding at the first I picture from `sector`; 1 or 0.
int32_t dvd_resync(int32_t sector, int32_t show_message);
// Frees the queues, the reading session and the decoder, and empties the
// gap log (what a later run misses is its own); harmless twice.
void dvd_close_title();
int32_t dvd_title_is_open();

// The display aspect (width / height of the shown picture) of the title
// opened last, also after it closed: its title set's video attributes, or
// the first sequence header's aspect where they give none (loose files);
// 0 when neither tells.
double dvd_get_display_aspect();
int32_t dvd_get_width();
int32_t dvd_get_height();
void dvd_set_decode_mode(int32_t mode);
int32_t dvd_get_decode_mode();
// 1 when the source frame rate is within 0.01 of `rate`.
int32_t dvd_fps_equals(double rate);

// The next picture at the target frame rate with its PCM (*pcm valid until
// the next call; *count 16-bit values, two per stereo sample). 1, or 0 at
// the end or on failure (the title is then closed).
int32_t dvd_get_next_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height,
                           const int16_t** pcm, int32_t* count);
// The picture handed out last (planes owned by the decoder, valid until the
// next call); 0 when none was handed out since the open or seek.
int32_t dvd_last_picture(_FRAME_INFO* frame, int32_t* width, int32_t* height);
// 1 when the last title opened ended, or is ending, by an error (a message
// was shown) rather than at the end of its data; cleared by the next open.
int32_t dvd_title_ended_by_error();
// Stereo samples decoded from the chosen audio stream of the source (not
// the silence the decoder fills in where there is none), counted since the
// program started and never reset: a run compares two readings.
int64_t dvd_source_audio_samples();
// The head of the frame queue without taking it (planes owned by the
// queue); 0 when it is empty.
int32_t dvd_peek_frame(_FRAME_INFO* frame, int32_t* width, int32_t* height);

// Frees every queued picture, the subtitle overlay and the field history,
// and empties both queues. The pictures' blocks are kept for the pictures
// after a seek; frame_queue_release_blocks (at close) frees them.
void frame_queue_free();
void frame_queue_release_blocks();

// The loose-file scan: builds g_title_list's pseudo title from `count`
// files; 1, or 0 with the list emptied.
int32_t dvd_scan_files(int32_t count, const char* const* names, int32_t use_aspi,
                       int32_t read_mode, int32_t detect_film, int32_t force_film);
// 1 when the last scan failed because a file held no MPEG video sequence
// (the scan itself says nothing then: the caller names the file).
int32_t dvd_scan_found_no_video();
