// One decoded picture as the title decoder hands it out.
#pragma once

#include <cstdint>

struct _FRAME_INFO {
    uint8_t* y = nullptr;   // luminance, coded width x coded height bytes
    uint8_t* u = nullptr;   // Cb, chroma width x chroma height
    uint8_t* v = nullptr;   // Cr, same size
    int32_t picture = 0;    // display-order number since open or seek
    double time = 0;        // picture / source frame rate, seconds
    // The picture's own time stamp (that of the video packet its start code
    // begins in) on the title's clock: the seconds of the cells before its
    // VOB plus the stamp. One without a stamp follows the picture shown
    // before it; -1: unknown.
    double own_stamp = -1;
    // The same counted from the title's start (its VOB's video start, or
    // where its data begins), as the window shows it: a gap in the data
    // moves it on as far as the gap took; below 0 unknown (no time stamp
    // read yet).
    double stamp = -1;
    // Seconds the pictures decoded since open or seek lack up to this one:
    // the holes between their stamps (lost data, and the pictures that
    // could not be decoded without it).
    double missing_before = 0;
};

// Chroma formats as the sequence extension numbers them.
enum : int { kChroma420 = 1, kChroma422 = 2, kChroma444 = 3 };
