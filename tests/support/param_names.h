// Names of parameterised test cases (and of their scratch folders) made of
// a row's free text: gtest takes letters, digits and underscores only.
#pragma once

#include <cctype>
#include <string>

inline std::string param_name(std::string text)
{
    for (char& ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return text;
}
