// lumadra-dump titles PATH_TO_IFO: the parsed title list as JSON.
#include <cstdio>
#include <string>

#include "engine/callouts.h"
#include "engine/ifo/ifo.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_messages.h"
#include "tools/lumadra-dump/dump_title_json.h"

namespace {

int run_titles(const DumpArgs& args);
const DumpCommand titles_command("titles", "PATH_TO_IFO", run_titles, DumpWrites::Nothing);

int run_titles(const DumpArgs& args)
{
    std::vector<std::string> positional = dump_positional(args);
    if (positional.size() != 1)
        return dump_usage(titles_command);
    // A null list means the parse failed, and the reason is read from LastErrorText.
    _TITLE_LIST* list = ifo_parse_titles(positional[0].c_str());
    if (!list) {
        std::fprintf(stderr, "%s\n", dump_one_line(LastErrorText).c_str());
        return 1;
    }
    // The list is printed in full before dvd_free_titles is called, and is not used after that
    // call.
    print_title_list_json(*list);
    dvd_free_titles();
    return 0;
}

}  // namespace
