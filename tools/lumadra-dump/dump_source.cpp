#include "tools/lumadra-dump/dump_source.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/source_record.h"
#include "convert/vob_parts.h"
#include "engine/ifo/ifo.h"
#include "engine/io/reading_session.h"

std::vector<std::string> dump_title_set_vobs(const std::string& ifo)
{
    return CollectVobParts(ifo, false, kMaxTitleFiles).names;
}

std::vector<std::string> dump_source_inputs(const DumpArgs& args)
{
    const std::string ifo = dump_option(args, "--ifo");
    const std::string file = dump_option(args, "--file");
    if (ifo.empty())
        return file.empty() ? std::vector<std::string>{} : std::vector<std::string>{file};
    std::vector<std::string> inputs = dump_title_set_vobs(ifo);
    inputs.insert(inputs.begin(), ifo);
    return inputs;
}

bool dump_open_source(const DumpArgs& args)
{
    const std::string ifo = dump_option(args, "--ifo");
    const std::string file = dump_option(args, "--file");
    std::vector<std::string> names;
    int32_t title = -1;
    int32_t angle = 0;
    if (!ifo.empty()) {
        title = std::atoi(dump_option(args, "--title", "1").c_str()) - 1;
        angle = std::atoi(dump_option(args, "--angle", "1").c_str());
        if (!ifo_parse_titles(ifo.c_str()) || title < 0 || title >= g_title_list.count) {
            std::fprintf(stderr, "no title %d in %s\n", title + 1, ifo.c_str());
            return false;
        }
        names = dump_title_set_vobs(ifo);
        if (names.empty()) {
            std::fprintf(stderr, "no VOB files beside %s\n", ifo.c_str());
            return false;
        }
    } else if (!file.empty()) {
        names.push_back(file);
    } else {
        return false;
    }
    std::vector<const char*> pointers;
    for (const auto& name : names)
        pointers.push_back(name.c_str());
    if (!dvd_read_open(int32_t(pointers.size()), pointers.data(), 1, 0, angle, title, 10, 0, 1)) {
        std::fprintf(stderr, "cannot open the source\n");
        return false;
    }
    return true;
}

void dump_close_source()
{
    dvd_read_close();
    dvd_free_titles();
}
