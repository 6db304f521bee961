#pragma once

// StopSignals: Ctrl-C (SIGINT) and SIGTERM as a request to stop, so that a run can remove its
// temporary files before it ends.

// From here on the first SIGINT or SIGTERM only asks the run to stop; a second one ends the
// program at once. One that was ignored when the program started stays ignored.
void CatchStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();
// Ends the program as that signal would have, once the run has cleaned up: on POSIX systems by
// the signal itself, so that a calling shell sees it (exit status 130 or 143); on Windows with
// exit code 128 + the signal's number.
[[noreturn]] void EndBySignal(int signal);
