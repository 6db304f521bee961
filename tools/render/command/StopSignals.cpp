// StopSignals: a flag that the handler sets and the run polls between frames.

#include "tools/render/command/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

// Lock-free, so the handler may set it; Windows runs the handler on a thread of its own.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void AskToStop(int signal) {
    stopSignal = signal;
#ifdef _WIN32
    // The next one is not caught, so that a run that no longer answers can still be stopped.
    std::signal(signal, SIG_DFL);
#endif
}

// Whether the signal was ignored when the program started (a shell's background job and Ctrl-C).
bool Ignored(int signal) {
#ifdef _WIN32
    const auto before = std::signal(signal, SIG_IGN);
    std::signal(signal, before);
    return before == SIG_IGN;
#else
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
#endif
}

void Catch(int signal) {
#ifdef _WIN32
    std::signal(signal, AskToStop);
#else
    // No SA_RESTART: a call that waits (opening a pipe that has no reader, writing to one that is
    // not read) returns at the signal, and the run ends there. The next one is not caught
    // (SA_RESETHAND), so that a run that no longer answers can still be stopped.
    struct sigaction action {};
    action.sa_handler = AskToStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
#endif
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
        // A signal the caller ignores stays ignored.
        if (!Ignored(signal)) {
            Catch(signal);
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
