// realtime_soak_host [--seconds S] [--interval S] [--warm-up S] [--fps F] [PLUGIN.dll]
//
// Drives a visualization plug-in in real time the way a player does (Init, then per frame fresh
// waveform samples from the built-in tune, Render and the thread's messages, then Quit) and prints
// for every interval the mean and longest cost of a Render and the process's committed private
// memory. After the warm-up the run must stay flat: the last interval's mean cost within half as
// much again (plus half a millisecond) of the first's, and memory within 1 MB. Exits 0 when it
// did, 1 when not, 2 for bad arguments, 3 when the plug-in cannot be loaded or started.
//
// The plug-in defaults to Plugins\vis_glowmote.dll beside this program, where its settings file
// is read from too. Message boxes are printed as "dialog:" lines and dismissed.

#include "plugin/VisRecords.h"
#include "tests/plugin/ProcessResources.h"
#include "tests/support/ExeDirectory.h"
#include "audio/Tune.h"
#include "audio/Waveform.h"
#include "tools/hostkit/DialogWatchdog.h"
#include "tools/hostkit/HostLoop.h"
#include "tools/hostkit/PluginLibrary.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Options {
    double Seconds = 25;
    double Interval = 5;
    double WarmUp = 5;
    double Fps = 60;
    std::wstring Plugin;
};

struct Interval {
    long Frames = 0;
    double TotalMs = 0;
    double LongestMs = 0;
    uint64_t PrivateBytes = 0;
    double MeanMs() const { return Frames > 0 ? TotalMs / Frames : 0; }
};

std::wstring BesideThisProgram(const wchar_t* name) {
    return ExeDirectory() + name;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        double* value = arg == L"--seconds"    ? &options.Seconds
                        : arg == L"--interval" ? &options.Interval
                        : arg == L"--warm-up"  ? &options.WarmUp
                        : arg == L"--fps"      ? &options.Fps
                                               : nullptr;
        if (value != nullptr) {
            if (++i == argc) {
                return false;
            }
            wchar_t* end = nullptr;
            *value = std::wcstod(argv[i], &end);
            if (end == argv[i] || *end != 0 || *value < 0) {
                return false;
            }
        } else if (arg.rfind(L"--", 0) == 0 || !options.Plugin.empty()) {
            return false;
        } else {
            options.Plugin = arg;
        }
    }
    if (options.Plugin.empty()) {
        options.Plugin = BesideThisProgram(L"Plugins\\vis_glowmote.dll");
    }
    return options.Interval > 0 && options.Fps > 0 &&
           options.Seconds >= options.WarmUp + options.Interval;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: realtime_soak_host [--seconds S] [--interval S] "
                             "[--warm-up S] [--fps F] [PLUGIN.dll]\n");
        return 2;
    }
    LoadedPlugin plugin;
    std::string error;
    if (!LoadPlugin(options.Plugin, plugin, error)) {
        std::fprintf(stderr, "realtime_soak_host: %s\n", error.c_str());
        return 3;
    }
    winampVisModule* module = plugin.Module;
    StartDialogWatchdog();
    const Audio tune = SynthesizeTune();
    module->sRate = tune.SampleRate;
    module->nCh = tune.Channels;
    if (module->Init(module) != 0) {
        std::fprintf(stderr, "realtime_soak_host: Init failed\n");
        StopDialogWatchdog();
        return 3;
    }

    std::vector<Interval> intervals;
    Interval current;
    const double start = NowSeconds();
    const double frameLength = 1.0 / options.Fps;
    double nextBoundary = start + options.WarmUp + options.Interval;
    long frames = 0;
    for (;;) {
        const double elapsed = NowSeconds() - start;
        if (elapsed >= options.Seconds) {
            break;
        }
        FillWaveform(tune, static_cast<int64_t>(elapsed * tune.SampleRate), true,
                     module->waveformData);
        const double before = NowSeconds();
        module->Render(module);
        const double cost = (NowSeconds() - before) * 1000;
        ++frames;
        PumpMessages();
        if (before - start >= options.WarmUp) {
            ++current.Frames;
            current.TotalMs += cost;
            current.LongestMs = std::max(current.LongestMs, cost);
        }
        if (NowSeconds() >= nextBoundary) {
            current.PrivateBytes = TakeProcessResources().PrivateBytes;
            intervals.push_back(current);
            std::printf("interval %zu: %ld frames, render %.3f ms mean, %.3f ms longest, "
                        "private %llu kB\n",
                        intervals.size(), current.Frames, current.MeanMs(), current.LongestMs,
                        static_cast<unsigned long long>(current.PrivateBytes / 1024));
            std::fflush(stdout);
            current = Interval();
            nextBoundary += options.Interval;
        }
        const double wait = start + static_cast<double>(frames) * frameLength - NowSeconds();
        if (wait > 0) {
            Sleep(static_cast<DWORD>(wait * 1000));
        }
    }
    module->Quit(module);
    PumpMessages();
    StopDialogWatchdog();
    FreeLibrary(plugin.Library);

    if (intervals.size() < 2) {
        std::printf("realtime soak: %ld frames, too few intervals to compare\n", frames);
        return 1;
    }
    const Interval& first = intervals.front();
    const Interval& last = intervals.back();
    const bool paceFlat = last.MeanMs() <= first.MeanMs() * 1.5 + 0.5;
    const bool memoryFlat = last.PrivateBytes <= first.PrivateBytes + (1u << 20);
    std::printf(
        "realtime soak: %.0f s, %ld frames; render %.3f ms mean in the first interval, "
        "%.3f ms in the last: %s; private %llu kB to %llu kB: %s\n",
        options.Seconds, frames, first.MeanMs(), last.MeanMs(), paceFlat ? "flat" : "NOT FLAT",
        static_cast<unsigned long long>(first.PrivateBytes / 1024),
        static_cast<unsigned long long>(last.PrivateBytes / 1024), memoryFlat ? "flat" : "GREW");
    return paceFlat && memoryFlat ? 0 : 1;
}
