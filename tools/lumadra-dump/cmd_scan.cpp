// lumadra-dump scan FILE...: the loose-file scan's pseudo title as JSON,
// in the layout of the titles command.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/ifo/title_list.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_messages.h"
#include "tools/lumadra-dump/dump_title_json.h"

namespace {

int run_scan(const DumpArgs& args);
// DumpWrites::Nothing: a stop signal ends this command at once, since it leaves no output files to
// clean up.
const DumpCommand scan_command("scan", "[--no-film] FILE...", run_scan, DumpWrites::Nothing);

int run_scan(const DumpArgs& args)
{
    const std::vector<std::string> files = dump_positional(args);
    if (files.empty())
        return dump_usage(scan_command);
    std::vector<const char*> names;
    for (const auto& f : files)
        names.push_back(f.c_str());
    // Film detection is on (1) unless --no-film is present.
    const int32_t detect_film = dump_has_flag(args, "--no-film") ? 0 : 1;
    if (!dvd_scan_files(int32_t(names.size()), names.data(), 0, 1, detect_film, 0)) {
        // The engine's error text is flattened to one line before it is printed.
        std::fprintf(stderr, "scan failed %s\n", dump_one_line(LastErrorText).c_str());
        return 1;
    }
    // The scan fills the global g_title_list; it is printed before dvd_free_titles and not touched
    // after it.
    print_title_list_json(g_title_list);
    dvd_free_titles();
    return 0;
}

}  // namespace
