/*
 * Defines g_read_gaps, the single gap log that the read_gaps functions fill and query.
 */
#include "engine/io/read_gaps_state.h"

ReadGapLog g_read_gaps;
