// Small rules about path names that every layer shares. Header-only.
#pragma once

#include <filesystem>
#include <string>

// Both separators count: paths typed or stored on other systems, and those
// inside a disc image, use "\\".
inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// The folder a path names a file in ("." for a bare name).
inline std::string FolderOfFile(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}
