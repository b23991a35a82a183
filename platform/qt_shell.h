// Opening a folder or a web address with the desktop's own program.
#pragma once

#include <string>

class Shell {
public:
    virtual ~Shell() = default;
    // True when the desktop took the request.
    virtual bool open(const std::string& folder_or_url) = 0;
};

class QtShell final : public Shell {
public:
    // A path opens as a local folder or file; anything with a scheme as a URL.
    bool open(const std::string& folder_or_url) override;
};
