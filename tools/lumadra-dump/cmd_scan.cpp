// lumadra-dump scan FILE...: the loose-file scan's pseudo title as JSON,
// in the layout of the titles command.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/ifo/title_list.h"
#include "tools/lumadra-dump/dump_command.h"

namespace {

std::string json_text(const char* text)
{
    std::string out = "\"";
    for (const char* p = text ? text : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.push_back(char(c));
        }
    }
    return out + "\"";
}

int run_scan(const DumpArgs& args);
const DumpCommand scan_command("scan", "scan [--no-film] FILE...", run_scan);

int run_scan(const DumpArgs& args)
{
    const std::vector<std::string> files = dump_positional(args);
    if (files.empty())
        return dump_usage(scan_command);
    std::vector<const char*> names;
    for (const auto& f : files)
        names.push_back(f.c_str());
    const int32_t detect_film = dump_has_flag(args, "--no-film") ? 0 : 1;
    if (!dvd_scan_files(int32_t(names.size()), names.data(), 0, 1, detect_film, 0)) {
        std::fprintf(stderr, "scan failed %s\n", LastErrorText.c_str());
        return 1;
    }
    const _TITLE_INFO& title = g_title_list.titles[0];
    std::printf("{\n  \"count\": 1,\n  \"titles\": [\n    {\n      \"description\": %s,\n",
                json_text(title.description).c_str());
    std::printf("      \"loose_files\": %d,\n      \"cells\": [", title.loose_files);
    for (int32_t c = 0; c < title.cell_count; ++c) {
        const _CELL_INFO& cell = title.cells[c];
        std::printf("%s\n        {\"first_sector\": %u, \"last_sector\": %u, \"vob_id\": %u, "
                    "\"cell_id\": %u, \"angle\": %u, \"program\": %d, \"seconds\": %.6f}",
                    c ? "," : "", cell.first_sector, cell.last_sector, unsigned(cell.vob_id),
                    unsigned(cell.cell_id), unsigned(cell.angle), cell.program, cell.seconds);
    }
    std::printf("\n      ],\n      \"audio\": [");
    for (int32_t a = 0; a < title.audio_count; ++a)
        std::printf("%s\n        {\"text\": %s, \"format\": %d, \"stream\": %d}", a ? "," : "",
                    json_text(title.audio_text[a]).c_str(), title.audio_format[a],
                    title.audio_stream[a]);
    std::printf("\n      ],\n      \"subpictures\": [");
    for (int32_t s = 0; s < title.subpic_count; ++s)
        std::printf("%s\n        {\"text\": %s, \"stream\": %d}", s ? "," : "",
                    json_text(title.subpic_text[s]).c_str(), title.subpic_stream[s]);
    std::printf("\n      ],\n      \"palette\": [");
    for (int32_t p = 0; p < kTitlePaletteSize; ++p)
        std::printf("%s[%u, %u, %u]", p ? ", " : "", title.palette[p][0], title.palette[p][1],
                    title.palette[p][2]);
    std::printf("]\n    }\n  ]\n}\n");
    dvd_free_titles();
    return 0;
}

}  // namespace
