// The engine's boxes recorded instead of shown, for commands that report
// them in their JSON output.
#pragma once

#include <string>
#include <vector>

#include "engine/callouts.h"

// A box's text on one line: the engine breaks some texts for a box
// ("Can't read", a line break, a blank and the name); a console line or a
// JSON string says it with one blank instead.
std::string dump_one_line(const std::string& text);

// Installs itself for its lifetime; answers every box as the silent default
// does (IDOK) and keeps each text in order.
class DumpMessages final : public CalloutHost {
public:
    DumpMessages();
    ~DumpMessages() override;
    DumpMessages(const DumpMessages&) = delete;
    DumpMessages& operator=(const DumpMessages&) = delete;

    int message_box(void* owner, const char* text, const char* caption, unsigned type) override;
    void progress_begin(const char*) override {}
    void progress_step(const char*, int) override {}
    void progress_end() override {}
    void pump_messages() override {}

    // `"messages": [...]`, each text a JSON string.
    std::string json() const;
    const std::vector<std::string>& texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
    CalloutHost* previous_ = nullptr;
};
