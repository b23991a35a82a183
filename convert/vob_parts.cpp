#include "convert/vob_parts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/path_names.h"
#include "convert/source_protection.h"

std::optional<std::string> FindFileIgnoringCase(const std::string& path)
{
    const size_t cut = LastSeparatorOf(path);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty())
        return std::nullopt;
    // The folder as given, its last separator written as "/".
    const std::string prefix = cut == std::string::npos ? std::string() : path.substr(0, cut) + "/";
    const std::filesystem::path dir = prefix.empty() ? std::filesystem::path(".") : std::filesystem::path(prefix);
    std::error_code error;
    if (std::filesystem::is_regular_file(prefix + name, error))
        return prefix + name;
    std::optional<std::string> found;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        std::error_code kind_error;
        if (!SameNameIgnoringCase(entry, name) || !it->is_regular_file(kind_error))
            continue;
        // Of several spellings the first in name order, so the choice does
        // not depend on the order the folder lists its entries in.
        if (!found || prefix + entry < *found)
            found = prefix + entry;
    }
    return found;
}

VobParts CollectVobParts(const std::string& ifo_path, bool from_part_zero, int limit)
{
    VobParts parts;
    const size_t dot = ifo_path.find_last_of('.');
    const size_t cut = LastSeparatorOf(ifo_path);
    // The stem ends before the character in front of the last dot, and that
    // dot must belong to the file name.
    if (dot == std::string::npos || dot == 0 || (cut != std::string::npos && dot <= cut + 1))
        return parts;
    const std::string stem = ifo_path.substr(0, dot - 1);
    for (int number = from_part_zero ? 0 : 1;; ++number) {
        const auto found = FindFileIgnoringCase(stem + std::to_string(number) + ".vob");
        if (!found)
            break;
        if (int(parts.names.size()) < limit)
            parts.names.push_back(*found);
        else
            ++parts.left_out;
    }
    return parts;
}
