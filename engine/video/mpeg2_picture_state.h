// State of the picture layer above the slices, beside g_mpeg2: who receives
// the finished pictures, which reference still waits for hand-over, and the
// decoder's counters.
#pragma once

#include "engine/video/mpeg2_picture.h"

struct Mpeg2PictureState {
    // Session: set by whoever drives the decoder.
    Mpeg2PictureSink sink = nullptr;
    // From open or seek: the store (by its luminance plane) holding the last
    // completed I or P picture that has not been handed over; null when none.
    const uint8_t* waiting_reference = nullptr;
    // Times of the picture being decoded, of the waiting reference, and of
    // the picture being handed over (read by the sink in its call).
    PictureTime current;
    PictureTime waiting;
    PictureTime handed;
    // Counters since the last reset.
    Mpeg2DecodeStats stats;
};

extern Mpeg2PictureState g_mpeg2_picture;
