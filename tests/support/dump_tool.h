// Running lumadra-dump from a test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

// LUMADRA_TOOLS names the tools folder; without it, the build tree's, found
// `levels` folders above the running test.
inline std::string dump_tool(int levels)
{
    if (const char* tools = std::getenv("LUMADRA_TOOLS"))
        return std::string(tools) + "/lumadra-dump";
    std::filesystem::path build = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (int i = 0; i < levels; ++i)
        build = build.parent_path();
    return (build / "tools" / "lumadra-dump").string();
}

// `path` in single quotes for the shell. Made in steps: GCC 12 warns falsely
// on a literal joined to a temporary string (-Wrestrict).
inline std::string shell_quoted(const std::string& path)
{
    std::string quoted = "'";
    quoted += path;
    quoted += '\'';
    return quoted;
}

// The standard output of a shell command; `status` (may be null) gets its
// exit code.
inline std::string run_command(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int result = pclose(pipe);
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return out;
}

// The whole number after "key": in a JSON text; -1 when the key is missing.
inline long json_number(const std::string& json, const std::string& key)
{
    const size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return -1;
    return std::strtol(json.c_str() + at + key.size() + 3, nullptr, 10);
}
