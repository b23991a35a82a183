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
    std::string out = "\"messages\": [";
    for (size_t i = 0; i < texts_.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += json_text(texts_[i].c_str());
    }
    return out + "]";
}
