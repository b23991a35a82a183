/*
 * Defines g_title, the one session state all title-decoder code shares.
 */
#include "engine/dvd_title_state.h"

TitleState g_title;
