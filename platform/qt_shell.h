// Opening a folder or a web address with the desktop's own program.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QObject;
class QUrl;

class Shell {
public:
    virtual ~Shell() = default;
    // Runs on the GUI thread when a request the desktop took fails after
    // all: its launcher ended with an error (no mail program, no browser,
    // no such file).
    using Failed = std::function<void()>;
    // True when the desktop took the request; `failed` may still run later.
    virtual bool open(const std::string& folder_or_url, Failed failed) = 0;
};

// Hands a request to the desktop's launcher (`xdg-open`, looked up on PATH
// at each request) and watches its exit without waiting for it: the
// launcher may run as long as the program it starts. Without that launcher
// Qt's desktop services take the request, unwatched.
class QtShell final : public Shell {
public:
    explicit QtShell(std::string launcher = "xdg-open");
    ~QtShell() override;
    QtShell(const QtShell&) = delete;
    QtShell& operator=(const QtShell&) = delete;

    bool open(const std::string& folder_or_url, Failed failed) override;
    // Launchers started and not yet ended.
    int running() const { return running_; }

private:
    std::string launcher_;
    std::unique_ptr<QObject> launchers_;  // parent of the running launchers
    int running_ = 0;
};

// What the desktop is asked to open: a text that begins with a URL scheme
// (letters, then ":", as in "mailto:" or "https:") is that URL, any other
// text a local path.
QUrl ShellTarget(const std::string& folder_or_url);
