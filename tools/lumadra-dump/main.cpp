// lumadra-dump: developer tool that runs the engine's parsers and decoders on
// files and writes what they produce.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_stop.h"
#include "ui/language_engine_strings.h"

namespace {

std::vector<const DumpCommand*>& command_table()
{
    static std::vector<const DumpCommand*> table;
    return table;
}

// A standard stream started closed would hand its number to the first file
// the tool opens: a summary, a count or a box would be written into an
// output or a source. Each is held on /dev/null opened for reading only, so
// that writing to it still fails as writing to a closed stream does.
void hold_closed_standard_streams()
{
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", O_RDONLY);  // takes the lowest free number: this one
}

}  // namespace

DumpCommand::DumpCommand(const char* command_name, const char* command_usage,
                         int (*command_run)(const DumpArgs&), DumpWrites command_writes)
    : name(command_name), usage(command_usage), run(command_run), writes(command_writes)
{
    command_table().push_back(this);
}

int dump_usage(const DumpCommand& command)
{
    std::fprintf(stderr, "usage: lumadra-dump %s %s\n", command.name, command.usage);
    return 2;
}

int dump_usage(const DumpCommand& command, const std::string& problem)
{
    std::fprintf(stderr, "lumadra-dump %s: %s\n", command.name, problem.c_str());
    return dump_usage(command);
}

int main(int argc, char** argv)
{
    hold_closed_standard_streams();
    // By default a reader that went away (`| head`) and a file-size limit
    // end the program wherever it writes next, between an output's last
    // byte and the rename that names it too, leaving only a private file.
    // Ignored, a closed pipe loses only text, and the limit makes a write
    // fail, which is reported and cleaned up after like any other.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    InstallEngineLanguageTexts();
    if (argc >= 2) {
        for (const DumpCommand* command : command_table()) {
            if (std::strcmp(command->name, argv[1]) == 0) {
                if (command->writes == DumpWrites::Files)
                    dump_stop_on_signals();
                else
                    dump_default_signals();
                return command->run(DumpArgs(argv + 2, argv + argc));
            }
        }
    }
    dump_default_signals();
    std::fprintf(stderr, "usage: lumadra-dump COMMAND ...\ncommands:\n");
    for (const DumpCommand* command : command_table())
        std::fprintf(stderr, "  %s %s\n", command->name, command->usage);
    return 2;
}
