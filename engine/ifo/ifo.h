// Parsing a DVD-Video title-set IFO file into the engine's title list.
#pragma once

#include "engine/ifo/title_list.h"

// Frees the previous g_title_list, resets the pack stripper and parses
// `path`: &g_title_list, or null (message 15) when the file cannot be
// opened or is not a title-set IFO. A null or empty path gives the empty
// list.
_TITLE_LIST* ifo_parse_titles(const char* path);
