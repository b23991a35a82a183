// Fakes behind the windows' platform services: boxes and dialogs answered
// from a script, a fixed tick count, settings in memory, a shell that
// records. Header-only, so only the window tests that use it need Qt.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/callout_host.h"
#include "platform/qt_prompts.h"
#include "platform/qt_shell.h"
#include "platform/settings_store.h"
#include "platform/tick_source.h"
#include "platform/window_services.h"

struct PromptRecord {
    std::string kind;  // "box", "open", "save", "folder"
    std::string text;  // box text, filter or title
    std::string caption;
    unsigned type = 0;
};

class FakePrompts final : public Prompts {
public:
    int message_box(QWidget*, const std::string& text, const std::string& caption, unsigned type) override
    {
        asked.push_back({"box", text, caption, type});
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> open_file(QWidget*, const std::string& filter) override
    {
        asked.push_back({"open", filter, "", 0});
        return next_path();
    }
    std::optional<std::string> save_file(QWidget*, const std::string& filter, const std::string& start) override
    {
        asked.push_back({"save", filter, start, 0});
        return next_path();
    }
    std::optional<std::string> choose_folder(QWidget*, const std::string& title, const std::string& start) override
    {
        asked.push_back({"folder", title, start, 0});
        return next_path();
    }

    std::vector<PromptRecord> asked;
    std::deque<int> answers;                          // IDOK once they run out
    std::deque<std::optional<std::string>> paths;     // nothing (cancel) once they run out

private:
    std::optional<std::string> next_path()
    {
        if (paths.empty())
            return std::nullopt;
        auto path = paths.front();
        paths.pop_front();
        return path;
    }
};

class FixedTicks final : public TickSource {
public:
    explicit FixedTicks(uint32_t value = 0) : value(value) {}
    uint32_t ticks() override { return value; }
    uint32_t value;
};

class RecordingShell final : public Shell {
public:
    bool open(const std::string& folder_or_url, Failed) override
    {
        opened.push_back(folder_or_url);
        return !refuse;
    }
    std::vector<std::string> opened;
    bool refuse = false;  // a desktop with nothing to open it
};

// All four fakes, and the services record over them.
struct FakeWindowServices {
    FakePrompts prompts;
    MemorySettingsStore settings;
    RecordingShell shell;
    FixedTicks ticks;
    WindowServices services{prompts, settings, shell, ticks};
};
