#include "tools/lumadra-dump/dump_title_json.h"

#include <cstdio>

std::string json_text(const char* text)
{
    std::string out = "\"";
    for (const char* p = text ? text : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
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

static void print_title(const _TITLE_INFO& title, bool last)
{
    std::printf("    {\n      \"description\": %s,\n", json_text(title.description).c_str());
    std::printf("      \"loose_files\": %d,\n      \"cells\": [", title.loose_files);
    for (int32_t c = 0; c < title.cell_count; ++c) {
        const _CELL_INFO& cell = title.cells[c];
        std::printf("%s\n        {\"first_sector\": %u, \"last_sector\": %u, \"vob_id\": %u, "
                    "\"cell_id\": %u, \"angle\": %u, \"program\": %d, \"seconds\": %.6f}",
                    c ? "," : "", cell.first_sector, cell.last_sector, unsigned(cell.vob_id),
                    unsigned(cell.cell_id), unsigned(cell.angle), cell.program, cell.seconds);
    }
    std::printf("%s],\n      \"audio\": [", title.cell_count ? "\n      " : "");
    for (int32_t a = 0; a < title.audio_count; ++a)
        std::printf("%s\n        {\"text\": %s, \"format\": %d, \"stream\": %d}", a ? "," : "",
                    json_text(title.audio_text[a]).c_str(), title.audio_format[a],
                    title.audio_stream[a]);
    std::printf("%s],\n      \"subpictures\": [", title.audio_count ? "\n      " : "");
    for (int32_t s = 0; s < title.subpic_count; ++s)
        std::printf("%s\n        {\"text\": %s, \"stream\": %d}", s ? "," : "",
                    json_text(title.subpic_text[s]).c_str(), title.subpic_stream[s]);
    std::printf("%s],\n      \"palette\": [", title.subpic_count ? "\n      " : "");
    for (int32_t p = 0; p < kTitlePaletteSize; ++p)
        std::printf("%s[%u, %u, %u]", p ? ", " : "", title.palette[p][0], title.palette[p][1],
                    title.palette[p][2]);
    std::printf("]\n    }%s\n", last ? "" : ",");
}

void print_title_list_json(const _TITLE_LIST& list)
{
    std::printf("{\n  \"count\": %d,\n  \"titles\": [\n", list.count);
    for (int32_t i = 0; i < list.count; ++i)
        print_title(list.titles[i], i + 1 == list.count);
    std::printf("  ]\n}\n");
}
