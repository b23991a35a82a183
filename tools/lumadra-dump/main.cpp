// lumadra-dump: developer tool that runs the engine's parsers and decoders on
// files and writes what they produce.
#include <cstdio>
#include <cstring>

#include "tools/lumadra-dump/dump_command.h"
#include "ui/language_engine_strings.h"

namespace {

std::vector<const DumpCommand*>& command_table()
{
    static std::vector<const DumpCommand*> table;
    return table;
}

}  // namespace

DumpCommand::DumpCommand(const char* command_name, const char* command_usage,
                         int (*command_run)(const DumpArgs&))
    : name(command_name), usage(command_usage), run(command_run)
{
    command_table().push_back(this);
}

std::string dump_option(const DumpArgs& args, const std::string& flag,
                        const std::string& fallback)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == flag)
            return args[i + 1];
    return fallback;
}

bool dump_has_flag(const DumpArgs& args, const std::string& flag)
{
    for (const auto& arg : args)
        if (arg == flag)
            return true;
    return false;
}

std::vector<std::string> dump_positional(const DumpArgs& args)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) == 0) {
            ++i;  // every option of this tool takes one value
            continue;
        }
        positional.push_back(args[i]);
    }
    return positional;
}

int dump_usage(const DumpCommand& command)
{
    std::fprintf(stderr, "usage: lumadra-dump %s %s\n", command.name, command.usage);
    return 2;
}

int main(int argc, char** argv)
{
    InstallEngineLanguageTexts();
    if (argc >= 2) {
        for (const DumpCommand* command : command_table()) {
            if (std::strcmp(command->name, argv[1]) == 0)
                return command->run(DumpArgs(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "usage: lumadra-dump COMMAND ...\ncommands:\n");
    for (const DumpCommand* command : command_table())
        std::fprintf(stderr, "  %s %s\n", command->name, command->usage);
    return 2;
}
