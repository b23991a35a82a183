/*
 * Defines the one engine-wide stripper state and two stream tables of kStripIds entries each.
 */
#include "engine/io/pack_stripper.h"

_STRIP_STATE g_strip;
_STREAM_ENTRY g_strip_streams[kStripIds];
_STREAM_ENTRY g_strip_subs[kStripIds];
