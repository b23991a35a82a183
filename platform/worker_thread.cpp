/*
 * std::thread reports a refused creation by throwing std::system_error, which this turns into
 * false.
 */
#include "platform/worker_thread.h"

#include <system_error>

bool StartWorkerThread(std::thread& thread, std::function<void()> body)
{
    try {
        thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
