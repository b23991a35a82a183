/*
 * Defines g_subpic, the single decoder record shared by the subpicture steps.
 */
#include "engine/subpic/subpic_state.h"

SubpicState g_subpic;
