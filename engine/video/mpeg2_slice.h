// The slice layer: slice start, the macroblock loop of one slice, and the
// loop over the slices of a picture.
#pragma once

#include <cstdint>

#include "engine/video/mpeg2_slice_state.h"

// Decodes slices until one reports the end of the picture. Returns the last
// slice result (negative).
int32_t mpeg2_decode_slices();

// One slice. -1: the picture is done (all macroblocks, no slice start code
// where one was due, or a fault that ends the picture); 0: the slice ended
// at a start code or at a recoverable fault, which is cleared.
int32_t mpeg2_decode_slice(int32_t MBAmax, Mpeg2SliceState& slice);

// Finds and parses a slice start. 1 ready; -1 when the next start code is
// not a slice's (fault 10; that start code is left unread, so the picture
// it opens is decoded next) or a fault was raised.
int32_t mpeg2_slice_start(Mpeg2SliceState& slice);
