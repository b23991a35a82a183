// The output name a source gets by default: its own name with another
// extension, in its own folder.
#pragma once

#include <string>

// `path` cut after its last "/" (or "\\", for paths typed the other way)
// into folder and name, the name cut at its last "." and `extension`
// (".mpg") appended.
std::string MakeDefaultOutputName(const std::string& path, const std::string& extension);
