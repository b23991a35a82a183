// The application object: an exception that escapes an event handler is
// shown in a box and the event loop goes on.
#pragma once

#include <QApplication>

class Prompts;

class LumadraApplication final : public QApplication {
public:
    LumadraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Where exception boxes go; null shows them with the platform's box.
    void set_prompts(Prompts* prompts) { prompts_ = prompts; }
    // Shows `text` as the standard exception display does.
    void ShowException(const char* text);

private:
    Prompts* prompts_ = nullptr;
};
