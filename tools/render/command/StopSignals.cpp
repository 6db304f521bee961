// StopSignals: a flag that the handler sets and the run polls between frames.

#include "tools/render/command/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Lock-free, so the handler may set it; Windows runs the handler on a thread of its own.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void AskToStop(int signal) {
    stopSignal = signal;
    // The next one is not caught, so that a run that no longer answers can still be stopped.
    std::signal(signal, SIG_DFL);
}

constexpr int CaughtSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

} // namespace

void CatchStopSignals() {
#ifdef SIGPIPE
    // A reader that goes away (--trace - into head) fails the writing, which then cleans up.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    for (const int signal : CaughtSignals) {
        // A signal the caller ignores (a shell's background job and Ctrl-C) stays ignored.
        if (std::signal(signal, AskToStop) == SIG_IGN) {
            std::signal(signal, SIG_IGN);
        }
    }
}

int StopSignal() {
    return stopSignal;
}

std::string StopSignalText(int signal) {
    switch (signal) {
    case SIGINT:
        return "interrupted (SIGINT)";
    case SIGTERM:
        return "stopped (SIGTERM)";
#ifdef SIGHUP
    case SIGHUP:
        return "stopped (SIGHUP)";
#endif
    }
    return "stopped (signal " + std::to_string(signal) + ")";
}

void EndBySignal(int signal) {
    std::fflush(stdout);
#ifndef _WIN32
    std::signal(signal, SIG_DFL);
    std::raise(signal);
#endif
    std::_Exit(128 + signal);
}
