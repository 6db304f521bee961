#pragma once

// StopSignals: Ctrl-C (SIGINT), SIGTERM and a closed terminal (SIGHUP) as a request to stop, so
// that a run can remove its temporary files before it ends.

#include <string>

// From here on the first SIGINT, SIGTERM or SIGHUP asks the run to stop, and breaks off a call
// that waits (for a pipe's reader, say) so that the run can; a second one ends the program at
// once. One that was ignored when the program started stays ignored.
void CatchStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();
// "interrupted (SIGINT)", "stopped (SIGTERM)", ...
std::string StopSignalText(int signal);
// Ends the program as that signal would have, once the run has cleaned up: on POSIX systems by
// the signal itself, so that a calling shell sees it (exit status 130 or 143); on Windows with
// exit code 128 + the signal's number.
[[noreturn]] void EndBySignal(int signal);
