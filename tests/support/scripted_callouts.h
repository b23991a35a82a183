// A CalloutHost for tests: records every box and progress text and answers
// questions from a script, so engine tests run without windows.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/callouts.h"

struct RecordedBox {
    std::string text;
    std::string caption;
    unsigned type;
};

class ScriptedCallouts final : public CalloutHost {
public:
    // Installs itself and clears LastErrorText; the destructor uninstalls.
    ScriptedCallouts();
    ~ScriptedCallouts() override;

    int message_box(void* owner, const char* text, const char* caption,
                    unsigned type) override;
    void progress_begin(const char* text) override;
    void progress_step(const char* text, int percent) override;
    void progress_end() override;
    void pump_messages() override;

    std::vector<RecordedBox> boxes;
    std::vector<std::string> progress;   // "begin:T", "step:T:P", "end"
    int pumps = 0;
    // Answers for boxes, in order; IDOK once they run out.
    std::deque<int> answers;
    // Called on every progress step (a test can set g_abort_read here).
    std::function<void(int percent)> on_step;
};
