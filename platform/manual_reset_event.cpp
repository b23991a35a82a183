/*
 * set wakes all waiters after releasing the lock; wait rechecks the flag under it, so a reset
 * before a waiter wakes keeps it waiting.
 */
#include "platform/manual_reset_event.h"

void ManualResetEvent::set()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

void ManualResetEvent::reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

void ManualResetEvent::wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
}

bool ManualResetEvent::is_set()
{
    std::lock_guard lock(mutex_);
    return set_;
}
