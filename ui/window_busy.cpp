/*
 * Scope guard: it sets the busy flag, disables the window, shows a wait cursor and publishes the
 * gauge and label as ScanGauge and ScanStatusPanel. The destructor undoes each.
 */
#include "ui/window_busy.h"

#include <QApplication>

#include "platform/qt_callout_host.h"

WindowBusy::WindowBusy(QWidget* window, bool& busy, QProgressBar* gauge, QLabel* status)
    : window_(window), busy_(busy), was_enabled_(window->isEnabled())
{
    busy_ = true;
    window->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ScanGauge = gauge;
    ScanStatusPanel = status;
}

WindowBusy::~WindowBusy()
{
    ScanGauge = nullptr;
    ScanStatusPanel = nullptr;
    QApplication::restoreOverrideCursor();
    if (window_)
        window_->setEnabled(was_enabled_);
    busy_ = false;
}
