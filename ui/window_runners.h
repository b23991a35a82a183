// The windows the main window opens for a source, each behind a runner that
// creates the window, runs it modally and deletes it. Tests give fakes; a
// runner that is not there leaves its commands disabled.
#pragma once

#include <string>

#include "convert/transcoder.h"  // ConversionResult

class QWidget;
struct _VOB_INFO;

class WizardRunner {
public:
    virtual ~WizardRunner() = default;
    // The option wizard on `record`; `focus_combo` names the combo box to
    // focus when it shows (null: none). 1 when the user pressed OK.
    virtual int run(QWidget* owner, _VOB_INFO* record, const char* focus_combo) = 0;
};

class ConvertRunner {
public:
    virtual ~ConvertRunner() = default;
    // The convert window on `record`: automatic (converts at once, closes
    // itself when done) or manual (Clip & Convert). How the source fared:
    // the last run's result as the window ended it (see
    // TKorvoDVD2VCDForm::outcome).
    virtual ConversionResult run(QWidget* owner, _VOB_INFO* record, bool automatic) = 0;
};

class PspTransferRunner {
public:
    virtual ~PspTransferRunner() = default;
    // The PSP transfer window starting in `folder`.
    virtual void run(QWidget* owner, const std::string& folder) = 0;
};

// The runners a main window has; null ones are not built yet.
struct WindowRunners {
    WizardRunner* wizard = nullptr;
    ConvertRunner* convert = nullptr;
    PspTransferRunner* psp = nullptr;
};
