#include "tools/lumadra-dump/dump_stop.h"

#include <signal.h>

#include <csignal>
#include <cstdio>

#include "engine/engine_globals.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_stop_signal = 0;

sigset_t stop_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : kStopSignals)
        sigaddset(&set, signal_number);
    return set;
}

// Held from before the tool's own static objects are made (the command
// table, the engine's tables): a signal then waits for the command to say
// what it means, instead of ending the tool half-way with nothing said.
// Only the time the system takes to load the libraries, before any of the
// tool's code runs, is left to the signals' defaults.
__attribute__((constructor(101))) void hold_stop_signals()
{
    const sigset_t set = stop_signal_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void release_stop_signals()
{
    const sigset_t set = stop_signal_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// The first signal asks for the stop; the engine's reading gives up too
// (the convert window's Stop sets the same flag). A second one, for a
// person whose stop did not end a wait soon enough, ends the process as
// the signal would have: its default is back before the handler returns,
// and the raised signal comes as soon as it does.
extern "C" void on_stop_signal(int signal_number)
{
    if (g_stop_signal) {
        std::signal(signal_number, SIG_DFL);
        std::raise(signal_number);
        return;
    }
    g_stop_signal = 1;
    g_abort_read = 1;
}

}  // namespace

void dump_stop_on_signals()
{
    // Without SA_RESTART: a call that waits (an open, a read of a stalled
    // drive or network file) fails with EINTR when the signal comes, and
    // its caller sees the stop; restarted, it would wait on for good.
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : kStopSignals)
        sigaction(signal_number, &action, nullptr);
    release_stop_signals();
}

void dump_default_signals()
{
    // The dispositions the tool was started with are left as they are: a
    // signal ignored then (`nohup`) stays ignored.
    release_stop_signals();
}

bool dump_stop_requested() { return g_stop_signal != 0; }

int dump_stopped(const char* command)
{
    std::fprintf(stderr, "lumadra-dump %s: stopped by a signal; nothing was written\n", command);
    return 1;
}
