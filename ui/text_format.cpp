#include "ui/text_format.h"

#include <cstdio>

std::string FormatWithText(const char* format, const std::string& text, const std::string& second,
                           const std::string& third)
{
    // A format with fewer "%s" leaves the rest unread, as printf allows.
    const int size = std::snprintf(nullptr, 0, format, text.c_str(), second.c_str(), third.c_str());
    if (size <= 0)
        return {};
    std::string result(size_t(size) + 1, '\0');
    std::snprintf(result.data(), result.size(), format, text.c_str(), second.c_str(), third.c_str());
    result.resize(size_t(size));
    return result;
}
