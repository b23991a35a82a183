#include "engine/video/mpeg2_setup.h"

#include "engine/engine_globals.h"
#include "engine/video/mpeg2_state.h"

void mpeg2_start_session() {}
int mpeg2_select_idct(int32_t) { return 1; }
void mpeg2_decoder_init() {}
void mpeg2_decoder_free() {}
