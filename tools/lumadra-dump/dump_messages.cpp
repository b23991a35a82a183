/*
 * Collects the engine's box texts, each flattened to one line, while installed as callout host;
 * the destructor restores the host it replaced, so instances must nest.
 */
#include "tools/lumadra-dump/dump_messages.h"

#include "tools/lumadra-dump/dump_title_json.h"

DumpMessages::DumpMessages() : previous_(SetCalloutHost(this)) {}

DumpMessages::~DumpMessages()
{
    SetCalloutHost(previous_);
}

int DumpMessages::message_box(void*, const char* text, const char*, unsigned)
{
    texts_.push_back(dump_one_line(text ? text : ""));
    return IDOK;
}

std::string DumpMessages::json() const
{
    return "\"messages\": " + json_text_list(texts_);
}

std::string dump_one_line(const std::string& text)
{
    std::string line;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n' && text[at] != '\r') {
            line += text[at];
            continue;
        }
        // A run of breaks and blanks becomes one blank, so "a\n b" gives "a b"; a trailing break
        // still adds one blank.
        while (at + 1 < text.size() && (text[at + 1] == ' ' || text[at + 1] == '\n' || text[at + 1] == '\r'))
            ++at;
        if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}
