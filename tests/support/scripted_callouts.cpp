/*
 * Registers itself as the callout host for its lifetime and records each box and progress call.
 * Boxes are answered from the answers queue in order.
 */
#include "tests/support/scripted_callouts.h"

ScriptedCallouts::ScriptedCallouts()
{
    LastErrorText.clear();
    SetCalloutHost(this);
}

ScriptedCallouts::~ScriptedCallouts()
{
    SetCalloutHost(nullptr);
    LastErrorText.clear();
}

int ScriptedCallouts::message_box(void*, const char* text, const char* caption,
                                  unsigned type)
{
    // A null text or caption is kept as an empty string.
    boxes.push_back({text ? text : "", caption ? caption : "", type});
    if (answers.empty())
        return IDOK;
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedCallouts::progress_begin(const char* text)
{
    progress.push_back(std::string("begin:") + text);
}

void ScriptedCallouts::progress_step(const char* text, int percent)
{
    progress.push_back(std::string("step:") + text + ":" + std::to_string(percent));
    // The step is recorded before on_step runs.
    if (on_step)
        on_step(percent);
}

void ScriptedCallouts::progress_end() { progress.push_back("end"); }

void ScriptedCallouts::pump_messages() { ++pumps; }
