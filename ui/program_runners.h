// The windows the program's main window opens for its commands: the real
// runners behind WindowRunners.
#pragma once

#include "ui/window_runners.h"

class TitleDecoder;
struct WindowServices;

class ProgramPspTransfer final : public PspTransferRunner {
public:
    explicit ProgramPspTransfer(WindowServices& services) : services_(services) {}
    void run(QWidget* owner, const std::string& folder) override;

private:
    WindowServices& services_;
};

// The convert window on a source, run modally; how the source fared.
class ConvertWindowRunner final : public ConvertRunner {
public:
    ConvertWindowRunner(WindowServices& services, TitleDecoder& decoder) : services_(services), decoder_(decoder) {}
    ConversionResult run(QWidget* owner, _VOB_INFO* record, bool automatic) override;

private:
    WindowServices& services_;
    TitleDecoder& decoder_;
};
