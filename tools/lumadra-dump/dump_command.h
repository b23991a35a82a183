// lumadra-dump's command table: each cmd_*.cpp registers one command with a
// static DumpCommand object.
#pragma once

#include <string>
#include <vector>

using DumpArgs = std::vector<std::string>;

struct DumpCommand {
    // `run` gets the arguments after the command name and returns the exit code.
    DumpCommand(const char* name, const char* usage, int (*run)(const DumpArgs&));
    const char* name;
    const char* usage;
    int (*run)(const DumpArgs&);
};

// Small argument helpers shared by the commands.
// The value after `flag` (e.g. "--pcm"), or `fallback` when absent.
std::string dump_option(const DumpArgs& args, const std::string& flag,
                        const std::string& fallback = "");
bool dump_has_flag(const DumpArgs& args, const std::string& flag);
// Positional arguments: those not starting with "--" and not an option value.
std::vector<std::string> dump_positional(const DumpArgs& args);
// Prints "usage: lumadra-dump <usage>" to stderr and returns 2.
int dump_usage(const DumpCommand& command);
