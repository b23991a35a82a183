// Starting a worker thread. The system may refuse to create one (out of
// resources, a limit on threads); the caller is told so and stays as it was.
#pragma once

#include <functional>
#include <thread>

// Starts `body` on `thread` (which holds no thread); false when the system
// could not create the thread, `thread` then still holds none.
bool StartWorkerThread(std::thread& thread, std::function<void()> body);

// How a window starts its worker: StartWorkerThread, or a test's stand-in
// that refuses.
using WorkerThreadStarter = std::function<bool(std::thread& thread, std::function<void()> body)>;
