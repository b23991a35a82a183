// Names of output files: the " (2)" rule that keeps a new output from
// taking the name of a file that is already there or already planned.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "convert/source_protection.h"

// What a candidate name is to the one who looks for a name.
enum class NameUse {
    Free,        // the name may be taken
    Used,        // something holds it: the next name is tried
    Impossible,  // it cannot be a name (too long); no later one can, each being longer
};

// The most " (n)" names tried: a rule that finds every name used ends the
// search there instead of looping on.
inline constexpr int kMostNameCopies = 9999;

// The longest file name Linux's file systems take, in bytes (NAME_MAX).
inline constexpr size_t kLongestFileName = 255;

// `wanted` when `use` says it is free; else the same name with " (2)",
// " (3)" ... before its extension (a dot in a folder's name is no
// extension), the first that `use` says is free. Where the file's name
// with " (n)" would pass kLongestFileName bytes, its stem is shortened
// (never inside a UTF-8 character) so that the extension and " (n)" fit.
// Empty when a name is Impossible or none up to " (kMostNameCopies)" is
// free.
std::string UniqueName(const std::string& wanted, const std::function<NameUse(const std::string&)>& use);

// The main window's output names: `wanted` unless another source of the
// batch plans to write it or a run of the batch left a file there
// (`taken`, outputs and thumbnails, compared as absolute names) or the
// sources protect it (one of their files, by identity, or a new file of
// their DVD); with `psp_thumbnail` the same holds for the thumbnail that
// goes with it. Else the first free name by the rule above.
std::string UniqueOutputPath(const std::string& wanted, const std::vector<std::string>& taken,
                             const ProtectedFiles& protect, bool psp_thumbnail = false);
