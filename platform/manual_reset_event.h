// An event that stays set until it is reset, like the platform's
// manual-reset event: every waiter passes while it is set.
#pragma once

#include <condition_variable>
#include <mutex>

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initially_set = false) : set_(initially_set) {}
    void set();
    void reset();
    // Waits without time-out until the event is set.
    void wait();
    bool is_set();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};
