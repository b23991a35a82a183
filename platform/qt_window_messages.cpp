/*
 * Posts window messages as Qt events of one registered type and lets a receiver recognise them. A
 * shared mutex is held while each event is made and queued, and is briefly taken before each read,
 * so what the poster wrote comes before what the receiver reads.
 */
#include "platform/qt_window_messages.h"

#include <mutex>

#include <QCoreApplication>

#include "platform/manual_reset_event.h"

QEvent::Type WindowMessageEvent::type()
{
    // Registered on the first call only, so poster and receiver compare against the same number.
    static const QEvent::Type registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
}

namespace {

// Held while a message is made and queued, and taken by the receiver before
// it reads one.
std::mutex& post_lock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

const WindowMessageEvent* AsWindowMessage(const QEvent* event)
{
    { std::lock_guard order(post_lock()); }
    if (event->type() != WindowMessageEvent::type())
        return nullptr;
    return static_cast<const WindowMessageEvent*>(event);
}

void PostWindowMessage(QObject* receiver, unsigned message, intptr_t wparam, intptr_t lparam)
{
    std::lock_guard order(post_lock());
    QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wparam, lparam));
}

void PostWindowMessageAndWait(QObject* receiver, ManualResetEvent& done, unsigned message, intptr_t wparam,
                              intptr_t lparam)
{
    // Reset before posting, so a set left from an earlier exchange cannot end this wait early.
    done.reset();
    PostWindowMessage(receiver, message, wparam, lparam);
    done.wait();
}
