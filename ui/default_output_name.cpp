/*
 * Swaps the extension of a source path's last component, keeping its folder.
 */
#include "ui/default_output_name.h"

std::string MakeDefaultOutputName(const std::string& path, const std::string& extension)
{
    const size_t separator = path.find_last_of("/\\");
    const size_t name_at = separator == std::string::npos ? 0 : separator + 1;
    std::string name = path.substr(name_at);
    // Only a dot after the last separator counts: "/a/b.c/movie" keeps "movie" whole and gives
    // "/a/b.c/movie.mpg".
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    return path.substr(0, name_at) + name + extension;
}
