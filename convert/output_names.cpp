/*
 * Picks names for new outputs. UniqueName builds each candidate: the name asked, then " (2)", "
 * (3)" and so on, with the stem trimmed to fit the file-name limit. It asks the caller's rule
 * whether each candidate is free. UniqueOutputPath supplies that rule, checking each candidate,
 * and its PSP thumbnail when asked, against the batch's taken paths and the sources' protection.
 */
#include "convert/output_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/path_names.h"
#include "convert/psp_thumbnail.h"

namespace {

// When the path cannot be made absolute, the path as given is returned, so the comparison still
// runs on the raw text.
std::string absolute_name(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

std::string UniqueName(const std::string& wanted, const std::function<NameUse(const std::string&)>& use)
{
    const size_t dot = wanted.rfind('.');
    const size_t slash = LastSeparatorOf(wanted);
    // A dot counts only after the last separator, so "/a.b/clip" has no extension and
    // "/a.b/clip.mpg" has ".mpg".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_extension ? wanted.substr(0, dot) : wanted;
    const std::string extension = has_extension ? wanted.substr(dot) : std::string();
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    // Copy 1 is the name asked, unchanged and untrimmed.
    for (int copy = 1; copy <= kMostNameCopies; ++copy) {
        std::string candidate = wanted;
        if (copy > 1) {
            std::string tail = " (";
            tail.append(std::to_string(copy)).append(")").append(extension);
            // A name with its " (n)" longer than a name may be: its stem
            // gives way, a whole UTF-8 character at a time, so that a kept
            // output always finds a name.
            const size_t room = kLongestFileName > tail.size() ? kLongestFileName - tail.size() : 0;
            // The limit covers only the file name, from name_start on. For "/out/clip.mpg" at copy
            // 2, the tail " (2).mpg" is 8 bytes and room is 247, so "clip" stays whole and gives
            // "/out/clip (2).mpg".
            size_t cut = stem.size() - name_start > room ? name_start + room : stem.size();
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so backing off them leaves
            // the cut on a character's first byte.
            while (cut > name_start && cut < stem.size() && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
                --cut;
            // No part of the file name fits, and a later copy's tail is never shorter, so the
            // search ends here.
            if (cut == name_start)
                return {};
            candidate = stem.substr(0, cut).append(tail);
        }
        switch (use(candidate)) {
        case NameUse::Free: return candidate;
        case NameUse::Impossible: return {};
        case NameUse::Used: break;
        }
    }
    return {};
}

std::string UniqueOutputPath(const std::string& wanted, const std::vector<std::string>& taken,
                             const ProtectedFiles& protect, bool psp_thumbnail)
{
    // The taken paths are normalised once here instead of on every candidate check.
    std::vector<std::string> taken_names;
    for (const std::string& path : taken)
        taken_names.push_back(absolute_name(path));
    const auto used = [&](const std::string& name) {
        return std::find(taken_names.begin(), taken_names.end(), absolute_name(name)) != taken_names.end() ||
               protect.contains(name) || protect.would_join_disc(name);
    };
    const std::string unique = UniqueName(wanted, [&](const std::string& candidate) {
        // Both names of a pair must be free, so a candidate whose thumbnail name is held counts as
        // Used.
        const bool thumbnail_used = psp_thumbnail && used(PspThumbnailPath(candidate));
        return used(candidate) || thumbnail_used ? NameUse::Used : NameUse::Free;
    });
    // Every name up to the last copy planned: the convert window judges
    // the name asked when the run comes.
    return unique.empty() ? wanted : unique;
}
