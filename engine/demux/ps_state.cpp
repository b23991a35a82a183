/*
 * Defines g_ps, the one engine-wide instance, with every group default-constructed.
 */
#include "engine/demux/ps_state.h"

PsState g_ps;
