// The look-up behind GetEngineMessage: a key of the "Strings" section of the
// program's language tree, or the empty text.
#pragma once

#include <string>

std::string EngineStringLookup(const char* key);
