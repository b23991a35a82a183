// Decoding a whole MPEG-1/MPEG-2 video elementary stream held in memory:
// the raw elementary-stream road through the bit reader, for the dump
// tool, the decode benchmark, the fuzz target and the tests. The title
// decoder drives the same functions over program streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/video/mpeg2_picture.h"

struct Mpeg2StreamResult {
    int32_t set_up = 0;         // 1 when a sequence header was found and the set-up succeeded
    int32_t pictures = 0;       // pictures handed over (flushed last reference included)
    int32_t fault = 0;          // g_fault at the end (101: the data simply ended)
};

// Decodes every picture of `data` (not copied) with the transform `idct_choice`
// and hands them to `sink` in display order; the reference picture left at
// the end is handed over too. The decoder's stores are freed afterwards.
Mpeg2StreamResult mpeg2_decode_memory_stream(const uint8_t* data, size_t size,
                                             int32_t idct_choice, Mpeg2PictureSink sink);
