// Title lists as JSON, shared by the titles and scan commands.
#pragma once

#include <string>
#include <vector>

#include "engine/ifo/title_list.h"

// `text` as a JSON string: its UTF-8 characters as they are; quote,
// backslash and control characters escaped, and so is every byte that is
// not part of well-formed UTF-8 (as \u00XX, the byte's number).
std::string json_text(const char* text);
// `[...]`, each text a JSON string.
std::string json_text_list(const std::vector<std::string>& texts);
// Prints {"count": N, "titles": [...]} to standard output.
void print_title_list_json(const _TITLE_LIST& list);
