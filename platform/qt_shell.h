// Opening a folder or a web address with the desktop's own program.
#pragma once

#include <string>

class QUrl;

class Shell {
public:
    virtual ~Shell() = default;
    // True when the desktop took the request.
    virtual bool open(const std::string& folder_or_url) = 0;
};

class QtShell final : public Shell {
public:
    bool open(const std::string& folder_or_url) override;
};

// What the desktop is asked to open: a text that begins with a URL scheme
// (letters, then ":", as in "mailto:" or "https:") is that URL, any other
// text a local path.
QUrl ShellTarget(const std::string& folder_or_url);
