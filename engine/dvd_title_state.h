// State of the title decoder's session: one engine-wide instance, g_title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dvd_title.h"

// The open's choices, held from open to close.
struct TitleSettings {
    int32_t accepted_type = 0;        // audio format + 1; 0 = the first type met
    int32_t audio_stream = 0;
    int32_t ac3_handling = 2;         // 2 decode, 1 write the raw stream to raw_ac3_path
    std::string raw_ac3_path;
    int32_t subpic_stream = -1;
    int32_t subtitle_shift = 0;
    int32_t subtitle_colour = 1;
    int32_t target_rate = kFrameRateDefault;
    int32_t film = 0;
    int32_t dolby_downmix = 1;
    double downmix_gain = 3.0;
    int32_t luma_filter = 0;
    int32_t luma_gain = 128;
    int32_t luma_offset = 0;
    int32_t av_sync = 0;
    int32_t field_mode = kFieldInterpolate;
    int32_t idct = 0;
    int32_t title = 0;
    int32_t angle = 1;
};

// What the open learnt and the session flags; reset by every open.
struct TitleSession {
    int32_t open = 0;                 // a title is open
    int32_t decoder_initialised = 0;  // the video decoder was set up by this session
    int32_t width = 0;                // coded size of the open title
    int32_t height = 0;
    int32_t chroma_format = 1;
    int32_t last_sector = -1;         // the title's last sector: skip-ahead stays below it
    int32_t draining = 0;             // the data ended: the queued pictures are handed out
    int32_t skip_pending = 0;         // a read error: skip ahead once the queue is handed out
    int32_t error_end = 0;            // the title ended (or is ending) by an error; kept after close
    double display_aspect = 0;        // shown width / height; 0 unknown; kept after close
    // The source's clock (seconds) at the title's start, set by the first
    // picture with a time stamp: the pictures' stamps count from it.
    int32_t has_clock_origin = 0;
    double clock_origin = 0;
};

// What the last loose-file scan found; reset by every scan.
struct ScanOutcome {
    int32_t no_video = 0;             // a file held no MPEG video sequence
    // Per cell of the loose title: its first sector, and the sectors and
    // seconds of a lost head its file's time code measured (none: 0 sectors).
    struct Head {
        uint32_t first_sector = 0;
        int64_t sectors = 0;
        double seconds = 0;
    };
    std::vector<Head> heads;
};

struct TitleState {
    TitleSettings settings;
    TitleSession session;
    ScanOutcome scan;
};

extern TitleState g_title;
