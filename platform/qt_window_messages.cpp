#include "platform/qt_window_messages.h"

#include <QCoreApplication>

#include "platform/manual_reset_event.h"

QEvent::Type WindowMessageEvent::type()
{
    static const QEvent::Type registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
}

void PostWindowMessage(QObject* receiver, unsigned message, intptr_t wparam, intptr_t lparam)
{
    QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wparam, lparam));
}

void PostWindowMessageAndWait(QObject* receiver, ManualResetEvent& done, unsigned message, intptr_t wparam,
                              intptr_t lparam)
{
    done.reset();
    PostWindowMessage(receiver, message, wparam, lparam);
    done.wait();
}
