// A box text with one "%s" filled in; the text may be of any length.
#pragma once

#include <string>

std::string FormatWithText(const char* format, const std::string& text);
