#include "tools/lumadra-dump/dump_title_json.h"

#include <cstdio>

namespace {

// The well-formed UTF-8 sequences by their first byte (Unicode's table of
// well-formed byte sequences, RFC 3629): their length and the range of the
// second byte, which rules out overlong forms, surrogates and anything past
// U+10FFFF. Later bytes are 0x80-0xBF.
struct Utf8Lead {
    unsigned char first, last;  // first-byte range
    size_t length;
    unsigned char low, high;    // second-byte range
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The length of the well-formed sequence at `p`; 0 when the bytes there
// are not one. A terminating zero is outside every range, so the reads stop
// there.
size_t utf8_sequence_length(const unsigned char* p)
{
    for (const Utf8Lead& lead : kUtf8Leads) {
        if (p[0] < lead.first || p[0] > lead.last)
            continue;
        if (p[1] < lead.low || p[1] > lead.high)
            return 0;
        for (size_t i = 2; i < lead.length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return 0;
        return lead.length;
    }
    return 0;
}

}  // namespace

std::string json_text(const char* text)
{
    std::string out = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        const unsigned char c = *p;
        if (const size_t length = c >= 0x80 ? utf8_sequence_length(p) : 0) {
            // A name's own characters, as they are, so that a script finds
            // the file by the text it reads.
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
            continue;
        }
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 0x20 || c >= 0x80) {
            // Control characters, and a byte that is not UTF-8 (a name
            // written in another encoding) as the character of the same
            // number, as Latin-1 reads it: the summary stays valid JSON and
            // the byte stays visible.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.push_back(char(c));
        }
        ++p;
    }
    return out + "\"";
}

std::string json_text_list(const std::vector<std::string>& texts)
{
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", " : "") + json_text(texts[i].c_str());
    return out + "]";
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
