// A box text with its "%s" filled in (one, or two with `second`, or three
// with `third`); the text may be of any length.
#pragma once

#include <string>

std::string FormatWithText(const char* format, const std::string& text, const std::string& second = {},
                           const std::string& third = {});
