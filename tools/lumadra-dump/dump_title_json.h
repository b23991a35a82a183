// Title lists as JSON, shared by the titles and scan commands.
#pragma once

#include <string>

#include "engine/ifo/title_list.h"

std::string json_text(const char* text);
// Prints {"count": N, "titles": [...]} to standard output.
void print_title_list_json(const _TITLE_LIST& list);
