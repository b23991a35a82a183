// A window busy with an engine call: the engine pumps window messages while
// it works, so the window takes no input meanwhile (no second engine call,
// no row deleted under it), refuses to close, shows a busy cursor and lends
// its gauge and status text to the engine's progress.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

class WindowBusy {
public:
    // `busy` is the window's flag, true for the scope's life. `gauge` and
    // `status` may be null (no progress shown).
    WindowBusy(QWidget* window, bool& busy, QProgressBar* gauge, QLabel* status);
    ~WindowBusy();
    WindowBusy(const WindowBusy&) = delete;
    WindowBusy& operator=(const WindowBusy&) = delete;

private:
    QPointer<QWidget> window_;
    bool& busy_;
    bool was_enabled_;
};
