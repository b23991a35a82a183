// Small rules about path names that every layer shares. Header-only.
#pragma once

#include <filesystem>
#include <string>

// Both separators count: paths typed or stored on other systems, and those
// inside a disc image, use "\\".
inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Where the last separator before `before` is; npos when there is none.
inline size_t LastSeparatorOf(const std::string& path, size_t before = std::string::npos)
{
    return path.find_last_of("/\\", before);
}

// What a path names, as shown and as new names are made from it: what
// follows the last separator; with none, what follows the last ":" (a drive's
// name stored on another system, "D:VTS_01_0.IFO"); else the whole path.
inline std::string FileNameOf(const std::string& path)
{
    size_t at = LastSeparatorOf(path);
    if (at == std::string::npos)
        at = path.rfind(':');
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Everything before `FileNameOf`: the folder with its separator (or drive),
// empty for a bare name.
inline std::string FolderOf(const std::string& path) { return path.substr(0, path.size() - FileNameOf(path).size()); }

// `name` in `folder`: a "/" between them unless the folder is empty or
// already ends in a separator.
inline std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || IsPathSeparator(folder.back()))
        return folder + name;
    std::string joined = folder;
    joined += '/';
    joined += name;
    return joined;
}

// The folder the system opens a file in ("." for a bare name). Only "/"
// separates here: the kernel takes "\\" as part of a name, so a file written
// under a name holding one lies in the folder up to the last "/".
inline std::string FolderOfFile(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}
