// Session life of the video decoder: the reset when a title is opened, the
// set-up after the first sequence header, and the release at close.
#pragma once

#include <cstdint>

// Starts a decoder session (the title decoder's open and the loose-file
// scan): mpeg2 = 0, picture_count = 0, second_field = 0, and every
// picture-level field back to its default.
void mpeg2_start_session();

// Selects the IDCT (and with it the prediction unit) for the session.
// Returns 1 for the choices 0, 1, 2 and 4, 0 for any other value, which
// leaves the previous choice in place.
int mpeg2_select_idct(int32_t choice);

// The set-up after the first sequence header: geometry, the three frame
// stores (filled black), the transform tables and the coefficient table.
// Faults of kFaultVideoSetup (the state stays not initialised) for a chroma
// format other than 4:2:0, a zero size or one above kMpeg2MaxWidth x
// kMpeg2MaxHeight, an invalid frame_rate_code, or failed allocation.
void mpeg2_decoder_init();

// Frees the frame stores and marks the decoder not set up (the title
// decoder's close). Harmless when the set-up never ran.
void mpeg2_decoder_free();
