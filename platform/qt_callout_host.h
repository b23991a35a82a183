// The program's CalloutHost: Qt message boxes, progress on whichever gauge
// and status panel a window has registered, and message pumping on the GUI
// thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "base/callout_host.h"

class QLabel;
class QMessageBox;
class QString;
class QWidget;
class QProgressBar;

// The gauge and status panel that the scan progress drives. A window sets
// them to its own status-bar controls around an engine open or scan, and
// back to null when the engine returns; null at any other time.
extern QProgressBar* ScanGauge;
extern QLabel* ScanStatusPanel;

class QtCalloutHost final : public CalloutHost {
public:
    // `owner` is a QWidget* or null. Called off the GUI thread (with no
    // MessageBoxHook installed) the box is shown on the GUI thread while the
    // caller waits.
    int message_box(void* owner, const char* text, const char* caption, unsigned type) override;
    // QApplication::activeWindow() on the GUI thread, else null.
    void* active_window() override;
    void progress_begin(const char* text) override;
    void progress_step(const char* text, int percent) override;
    void progress_end() override;
    // On the GUI thread: handles the waiting events but user input (mouse,
    // keyboard), and refuses to close the windows that were open, because
    // the engine call that pumps is still running and its window must stay.
    // User input waits for the next full pass of the event loop. On any
    // other thread: nothing.
    void pump_messages() override;
};

// True while PumpMessages handles events inside an engine call on the GUI
// thread: a handler that would start another engine call or destroy the
// calling window must not run then.
bool EnginePumpActive();

// A modal box with the platform's box type (MB_* buttons and icon) on the
// GUI thread; returns the platform's answer (IDOK, IDYES ...). Only a key
// pressed for the box answers it: none in its first half second, none
// held down since before it opened; a click answers at once.
int ShowQtMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type);

// The box ShowQtMessageBox runs, made but not shown: its buttons, the
// answers Enter and Escape give, and its text, which fits a small screen
// whatever names it holds.
std::unique_ptr<QMessageBox> MakeQtMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                              unsigned type);

// The clock the boxes' key rule reads (the time since an arbitrary start),
// so that a test says how long a box has been open; empty restores the
// steady clock. GUI thread only.
void SetBoxClockForTesting(std::function<std::chrono::milliseconds()> now);
