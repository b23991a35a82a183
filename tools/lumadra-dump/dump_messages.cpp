#include "tools/lumadra-dump/dump_messages.h"

#include "tools/lumadra-dump/dump_title_json.h"

DumpMessages::DumpMessages() : previous_(SetCalloutHost(this)) {}

DumpMessages::~DumpMessages()
{
    SetCalloutHost(previous_);
}

int DumpMessages::message_box(void*, const char* text, const char*, unsigned)
{
    texts_.emplace_back(text ? text : "");
    return IDOK;
}

std::string DumpMessages::json() const
{
    return "\"messages\": " + json_text_list(texts_);
}
