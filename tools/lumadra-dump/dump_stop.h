// How lumadra-dump takes SIGINT, SIGTERM and SIGHUP. From the first code
// of the tool that runs they are held back; once the command is known, a
// command that writes files takes them as a stop (its work ends, its
// private files are removed, or, for convert, the run stops as the Stop
// button does), and every other command takes them as it was started to
// (by default, ended at once).
#pragma once

// Installs the stop for a command that writes, then lets the signals held
// since the start come in.
void dump_stop_on_signals();
// For a command that writes nothing: lets the signals held since the
// start come in, as the tool was started to take them (by default, the
// end of the tool).
void dump_default_signals();

// A stop signal has come. Any call the tool waits in (an open, a read of
// a stalled drive) is broken off by it, and the engine's reading gives up
// (`g_abort_read`); a second signal ends the process at once, as the
// signal does by default.
bool dump_stop_requested();

// Says on stderr that `command` was stopped and wrote nothing; returns the
// exit code of a stopped command, 1.
int dump_stopped(const char* command);
