// lumadra-dump's command table: each cmd_*.cpp registers one command with a
// static DumpCommand object.
#pragma once

#include <optional>
#include <string>
#include <vector>

using DumpArgs = std::vector<std::string>;

// Whether a command writes files: one that does takes SIGINT, SIGTERM and
// SIGHUP as a stop and cleans up after itself (dump_stop.h); one that does
// not is ended by them at once.
enum class DumpWrites { Files, Nothing };

struct DumpCommand {
    // `run` gets the arguments after the command name and returns the exit code.
    DumpCommand(const char* name, const char* usage, int (*run)(const DumpArgs&),
                DumpWrites writes = DumpWrites::Files);
    const char* name;
    const char* usage;
    int (*run)(const DumpArgs&);
    DumpWrites writes;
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
// Prints "lumadra-dump <command>: <problem>", then the usage; returns 2.
int dump_usage(const DumpCommand& command, const std::string& problem);

// printf into a string, for messages.
std::string dump_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Numbers read whole, so that a typing error is refused rather than read
// as its first digits or as nothing.
// Digits only (no sign, space or letter); a value past an int's range reads
// as its largest, which is past every range an option allows.
std::optional<int> dump_whole_number(const std::string& text);
// Digits with at most one decimal point among or after them: "2", "2.5", "2.".
std::optional<double> dump_seconds(const std::string& text);
