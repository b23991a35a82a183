// Window messages posted to a window's queue, as a worker thread reaches
// the GUI: the message number and two values, handled by the receiving
// window on the GUI thread. A receiver handles them in its customEvent.
#pragma once

#include <cstdint>

#include <QEvent>

class ManualResetEvent;
class QObject;

// The number the platform gives the first user message.
constexpr unsigned WM_USER = 0x400;

class WindowMessageEvent final : public QEvent {
public:
    static QEvent::Type type();
    WindowMessageEvent(unsigned message, intptr_t wparam, intptr_t lparam)
        : QEvent(type()), message(message), wparam(wparam), lparam(lparam) {}
    const unsigned message;
    const intptr_t wparam;
    const intptr_t lparam;
};

// The message `event` carries, or null for any other event. A receiver
// reads its messages through this: it also orders what the poster wrote
// before posting ahead of what the receiver reads (the event queue's own
// locking is invisible to the thread checker).
const WindowMessageEvent* AsWindowMessage(const QEvent* event);

// Queues the message for `receiver`; returns at once.
void PostWindowMessage(QObject* receiver, unsigned message, intptr_t wparam, intptr_t lparam);

// The worker's synchronous exchange: reset `done`, post the message, wait
// without time-out until the receiver's handler has set `done`. Must not be
// called on the receiver's own thread.
void PostWindowMessageAndWait(QObject* receiver, ManualResetEvent& done, unsigned message, intptr_t wparam,
                              intptr_t lparam);
