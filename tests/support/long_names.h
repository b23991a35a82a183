// Names of the longest a file system allows, for the windows' tests and
// their pictures. Header-only.
#pragma once

#include <string>

// A name of 255 bytes ending with `end`, with no space for a line to break
// or a name to be elided at.
inline std::string longest_name(const std::string& end)
{
    std::string name;
    while (name.size() + end.size() < 255)
        name += "Holiday_in_the_mountains_";
    name.resize(255 - end.size());
    return name + end;
}
