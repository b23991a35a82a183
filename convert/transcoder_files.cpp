// The files around a run: the " (2)" names that keep an existing file
// intact, and the source's files in the shape older callers take.
#include <algorithm>

#include "convert/output_names.h"
#include "convert/output_target.h"
#include "convert/transcoder.h"

// Returns `wanted` if it is free, else inserts " (n)" before the extension, counting from 2 until
// `used` says no. For example, "a/clip.mp4" becomes "a/clip (2).mp4" and then "a/clip (3).mp4".
// The loop has no bound.
std::string UniqueName(const std::string& wanted, const std::function<bool(const std::string&)>& used)
{
    if (!used(wanted))
        return wanted;
    const size_t dot = wanted.rfind('.');
    const size_t slash = wanted.find_last_of("/\\");
    // A dot before the last slash belongs to a folder, so "v1.0/clip" becomes "v1.0/clip (2)".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_extension ? wanted.substr(0, dot) : wanted;
    const std::string extension = has_extension ? wanted.substr(dot) : std::string();
    for (int copy = 2;; ++copy) {
        const std::string candidate = stem + " (" + std::to_string(copy) + ")" + extension;
        if (!used(candidate))
            return candidate;
    }
}

std::string UniqueOutputPath(const std::string& wanted, const std::vector<std::string>& taken,
                             const std::vector<std::string>& sources)
{
    // Names are compared as exact strings, with no path normalisation.
    return UniqueName(wanted, [&](const std::string& path) {
        return std::find(taken.begin(), taken.end(), path) != taken.end() ||
               std::find(sources.begin(), sources.end(), path) != sources.end();
    });
}

std::vector<std::string> SourceFilesOf(const std::string& source_file)
{
    return ProtectedFilesOf(source_file).paths();
}

bool IsSourceFile(const std::string& output, const std::vector<std::string>& sources)
{
    // The protected set is built from `sources` alone, with an empty source path.
    return ProtectedFilesOf({}, sources).contains(output);
}
