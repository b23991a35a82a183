// The windows the program's main window opens for its commands: the real
// runners behind WindowRunners.
#pragma once

#include "ui/window_runners.h"

struct WindowServices;

class ProgramPspTransfer final : public PspTransferRunner {
public:
    explicit ProgramPspTransfer(WindowServices& services) : services_(services) {}
    void run(QWidget* owner, const std::string& folder) override;

private:
    WindowServices& services_;
};
