// Names of output files: the " (2)" rule that keeps a new output from
// taking the name of a file that is already there or already planned.
#pragma once

#include <functional>
#include <string>
#include <vector>

// `wanted` when `used` says it is free; else the same name with " (2)",
// " (3)" ... before its extension, the first that `used` says is free.
std::string UniqueName(const std::string& wanted, const std::function<bool(const std::string&)>& used);

// `wanted` when neither `taken` nor `sources` hold it; else the first free
// name by the rule above.
std::string UniqueOutputPath(const std::string& wanted, const std::vector<std::string>& taken,
                             const std::vector<std::string>& sources);
