/*
 * Holds the one decoder record, g_mpeg2, shared by every video decoding stage.
 */
#include "engine/video/mpeg2_state.h"

_MPEG2_STATE g_mpeg2;
