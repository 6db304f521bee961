// StopSignals: a flag that the handler sets and the run polls between frames.

#include "tools/render/StopSignals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

// Windows runs a console handler on a thread of its own.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void AskToStop(int signal) {
    stopSignal = signal;
    // The next one is not caught, so that a run that no longer answers can still be stopped.
    std::signal(signal, SIG_DFL);
}

} // namespace

void CatchStopSignals() {
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal the caller ignores (a shell's background job and Ctrl-C) stays ignored.
        if (std::signal(signal, AskToStop) == SIG_IGN) {
            std::signal(signal, SIG_IGN);
        }
    }
}

int StopSignal() {
    return stopSignal;
}

void EndBySignal(int signal) {
    std::fflush(stdout);
#ifndef _WIN32
    std::signal(signal, SIG_DFL);
    std::raise(signal);
#endif
    std::_Exit(128 + signal);
}
