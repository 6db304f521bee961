// vishost: a small host for visualization plug-ins. It loads a plug-in, reads its records and
// drives module 0 the way a player does: Init, then one Render per frame with fresh waveform
// samples while the thread dispatches window messages, then Quit and FreeLibrary, all on one
// thread.

#include "plugin/VisRecords.h"
#include "audio/SampleSource.h"
#include "audio/Tune.h"
#include "audio/Wav.h"
#include "audio/Waveform.h"
#include "tools/hostkit/DialogWatchdog.h"
#include "tools/hostkit/HostLoop.h"
#include "tools/hostkit/HostWindow.h"
#include "tools/hostkit/PluginLibrary.h"
#include "tools/hostkit/ProcessMemory.h"
#include "tools/hostkit/Utf8.h"
#include "tools/vishost/Screenshot.h"
#include "tools/vishost/SoundOutput.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

// The defaults named here repeat the initial values in Options; change both together.
constexpr const char* Usage =
    "usage: vishost [options] PLUGIN.dll\n"
    "  --seconds S          run for S seconds (default 10)\n"
    "  --fps F              frames per second (default 60)\n"
    "  --wav FILE           play a WAV file (integer PCM of 1 to 32 bits, 32 or 64-bit float,\n"
    "                       plain or extensible) instead of the built-in tune, read as it plays\n"
    "  --start S            start the music S seconds in (default 0)\n"
    "  --mute               feed the plug-in the music but play no sound\n"
    "  --config             call Config (the about box) instead of running\n"
    "  --report             print what the host read of the plug-in's records and exit\n"
    "  --screenshot FILE    save a PNG of the plug-in's window ...\n"
    "  --at SECONDS         ... this many seconds into the run (default 2)\n"
    "  --window-info        print the plug-in window's caption, styles and geometry once shown\n"
    "  --dismiss-dialogs    print every message box as a 'dialog:' line and press its button\n"
    "  --render-cost        print the mean processor time and wall time of a Render call\n"
    "  --memory             print the process's committed private memory at the end of the run\n";

// These become the process's exit status. ExitUsage also covers a --start beyond the music, which
// is found only after the music is open.
enum ExitCode { ExitOk = 0, ExitUsage = 2, ExitPlugin = 3, ExitAudio = 4, ExitScreenshot = 5 };

// Filled by ParseOptions. An empty Wav means the built-in tune and an empty Screenshot means that
// none is wanted.
struct Options {
    std::wstring Plugin;
    double Seconds = 10;
    double Fps = 60;
    std::wstring Wav;
    double Start = 0;
    bool Config = false;
    bool Report = false;
    std::wstring Screenshot;
    double ScreenshotAt = 2;
    bool WindowInfo = false;
    bool DismissDialogs = false;
    bool Mute = false;
    bool RenderCost = false;
    bool Memory = false;
    bool Help = false; // the rest of the command line is not read
};

// The calling thread's processor time (user and kernel) and the wall clock, in microseconds.
struct RenderClock {
    double Cpu;
    double Wall;

    // The processor time is that of this thread alone: work a plug-in does on threads of its own
    // shows only as far as Render waits for it, in the wall time.
    static RenderClock Now() {
        FILETIME created, exited, kernel, user;
        GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
        const auto micro = [](const FILETIME& t) {
            // A FILETIME counts units of 100 ns in two 32-bit halves, so a tenth of the joined
            // number is microseconds: 156250 units are 15625 us.
            return static_cast<double>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 10;
        };
        return {micro(kernel) + micro(user), NowSeconds() * 1e6};
    }
};

// What the Render calls of a run cost, summed.
struct RenderCost {
    double Cpu = 0;
    double Wall = 0;
    long Calls = 0;

    void Add(const RenderClock& before, const RenderClock& after) {
        Cpu += after.Cpu - before.Cpu;
        Wall += after.Wall - before.Wall;
        ++Calls;
    }
    void Print() const {
        // A run that ended before its first Render divides by 1 and prints means of zero.
        const double calls = Calls > 0 ? static_cast<double>(Calls) : 1;
        std::printf("render: %ld calls, mean %.1f us processor, %.1f us wall\n", Calls, Cpu / calls,
                    Wall / calls);
    }
};

// Hands the code back, so that a caller can return it at once or, as the frame loop does, keep it
// and go on.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "vishost: %s\n", message.c_str());
    return code;
}

bool ParseNumber(const wchar_t* text, double& value) {
    wchar_t* end = nullptr;
    value = std::wcstod(text, &end);
    // The whole text must be a number: "60x" stops at the x, an empty text moves nothing, and
    // "inf", "nan" or a value too large for a double is not finite.
    return end != text && *end == L'\0' && std::isfinite(value);
}

// On false, error holds the reason. --help returns true at once, before the check that a plug-in
// was named, so the caller must look at Help first.
bool ParseOptions(int argc, wchar_t** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // Takes the following argument as it stands, even one that begins with dashes, and moves i
        // past it so that the loop does not read it again.
        auto next = [&](const wchar_t*& value) {
            if (i + 1 >= argc) {
                error = Utf8(arg) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        // The lower bound itself is allowed: --seconds 0 is valid. The bound of 0.001 for --fps
        // keeps the frame length finite, at most 1000 seconds.
        auto number = [&](double& value, double low) {
            const wchar_t* text = nullptr;
            if (!next(text)) {
                return false;
            }
            if (!ParseNumber(text, value) || value < low) {
                error = "bad value for " + Utf8(arg) + ": " + Utf8(text);
                return false;
            }
            return true;
        };
        const wchar_t* text = nullptr;
        if (arg == L"--seconds") {
            if (!number(options.Seconds, 0)) {
                return false;
            }
        } else if (arg == L"--fps") {
            if (!number(options.Fps, 0.001)) {
                return false;
            }
        } else if (arg == L"--at") {
            if (!number(options.ScreenshotAt, 0)) {
                return false;
            }
        } else if (arg == L"--start") {
            if (!number(options.Start, 0)) {
                return false;
            }
        } else if (arg == L"--wav") {
            if (!next(text)) {
                return false;
            }
            options.Wav = text;
        } else if (arg == L"--screenshot") {
            if (!next(text)) {
                return false;
            }
            options.Screenshot = text;
        } else if (arg == L"--mute") {
            options.Mute = true;
        } else if (arg == L"--config") {
            options.Config = true;
        } else if (arg == L"--report") {
            options.Report = true;
        } else if (arg == L"--window-info") {
            options.WindowInfo = true;
        } else if (arg == L"--dismiss-dialogs") {
            options.DismissDialogs = true;
        } else if (arg == L"--render-cost") {
            options.RenderCost = true;
        } else if (arg == L"--memory") {
            options.Memory = true;
        } else if (arg == L"--help" || arg == L"-h") {
            options.Help = true;
            return true;
        } else if (arg.rfind(L"--", 0) == 0 || !options.Plugin.empty()) {
            // A second plug-in path ends here too, as only one is taken.
            error = "unknown argument: " + Utf8(arg);
            return false;
        } else {
            options.Plugin = arg;
            // Under Wine a Unix path names the same file on drive Z:.
            if (options.Plugin.size() > 1 && options.Plugin[0] == L'/') {
                // For example, /home/vis.dll becomes Z:\home\vis.dll.
                for (wchar_t& c : options.Plugin) {
                    c = c == L'/' ? L'\\' : c;
                }
                options.Plugin.insert(0, L"Z:");
            }
        }
    }
    if (options.Plugin.empty()) {
        error = "no plug-in given";
        return false;
    }
    return true;
}

// Carries the host's window into the enumeration callback and the window found back out, through
// its LPARAM.
struct FindContext {
    HWND Host;
    HWND Found;
};

BOOL CALLBACK FindPluginWindow(HWND window, LPARAM param) {
    auto* context = reinterpret_cast<FindContext*>(param);
    wchar_t className[64];
    GetClassNameW(window, className, 64);
    // WS_CAPTION is made of two style bits, so the whole mask is compared; a window with only a
    // border has one of them and must not match. Dialogs, message boxes among them, have class
    // #32770 and are passed over although they have captions.
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    if (window != context->Host && lstrcmpW(className, L"#32770") != 0 &&
        lstrcmpW(className, L"IME") != 0 && (style & WS_CAPTION) == WS_CAPTION) {
        context->Found = window;
        // FALSE ends the enumeration, so the first match is the one kept.
        return FALSE;
    }
    return TRUE;
}

// The plug-in's window: a captioned top-level window of this thread that is not ours.
HWND PluginWindow(HWND host) {
    FindContext context = {host, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindPluginWindow, reinterpret_cast<LPARAM>(&context));
    return context.Found;
}

void PrintWindowInfo(HWND window) {
    wchar_t caption[512];
    GetWindowTextW(window, caption, 512);
    RECT frame, client;
    GetWindowRect(window, &frame);
    // A client rectangle starts at 0,0, so its right and bottom are printed as width and height.
    GetClientRect(window, &client);
    std::printf(
        "window: caption=\"%s\" style=0x%08lx exstyle=0x%08lx left=%ld top=%ld "
        "width=%ld height=%ld client=%ldx%ld owner=%p parent=%p screen=%dx%d\n",
        Utf8(caption).c_str(), static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
        static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)), frame.left, frame.top,
        frame.right - frame.left, frame.bottom - frame.top, client.right, client.bottom,
        static_cast<void*>(GetWindow(window, GW_OWNER)), static_cast<void*>(GetParent(window)),
        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // Flushed so that a program reading through a pipe gets the line while the run goes on.
    std::fflush(stdout);
}

// Only reads the records: neither Init nor Config is called, and no window is made.
void Report(winampVisHeader* header) {
    winampVisModule* module = header->getModule(0);
    std::printf("header.version: %d\n", header->version);
    std::printf("header.description: %s\n", header->description ? header->description : "(null)");
    if (module != nullptr) {
        std::printf("module.description: %s\n",
                    module->description ? module->description : "(null)");
        std::printf("module.latencyMs: %d\n", module->latencyMs);
        std::printf("module.delayMs: %d\n", module->delayMs);
        std::printf("module.spectrumNch: %d\n", module->spectrumNch);
        std::printf("module.waveformNch: %d\n", module->waveformNch);
    }
    // Asks just past module 0 and just before it, to show how the plug-in answers an index outside
    // its list.
    std::printf("getModule(1): %s\n", header->getModule(1) == nullptr ? "null" : "not null");
    std::printf("getModule(-1): %s\n", header->getModule(-1) == nullptr ? "null" : "not null");
}

// The music of a run and where it starts.
struct Music {
    // Borrowed: wmain owns the source and keeps it until Run has returned.
    SampleSource* Source;
    std::string Name; // for messages
    int64_t FirstFrame;
};

// Takes the module through its whole life. The caller makes the host window and destroys it
// afterwards, so that it is still there during Quit.
int Run(const Options& options, winampVisModule* module, const Music& music, HWND host) {
    SampleSource& source = *music.Source;
    // Set before Init, where the module may already read them.
    module->hwndParent = host;
    module->sRate = source.SampleRate();
    module->nCh = source.Channels();
    const int initResult = module->Init(module);
    std::printf("init: %d\n", initResult);
    std::fflush(stdout);
    if (initResult != 0) {
        // As a player does: a module whose Init fails is not running, so it gets no Render and
        // no Quit.
        PumpMessages();
        return Fail(ExitPlugin, "the plug-in's Init failed (it returned " +
                                    std::to_string(initResult) + "): nothing to run");
    }

    // The sound the plug-in sees, heard as well; its device's clock then sets the position, so
    // the pictures follow what is heard.
    SoundOutput sound;
    std::string soundError;
    // With --mute the device is not opened at all. Then, as after a failed Open, Feed does nothing
    // and Position gives -1, so the loop goes by the wall clock.
    if (!options.Mute && !sound.Open(source, music.FirstFrame, soundError)) {
        std::fprintf(stderr, "vishost: %s: running without sound\n", soundError.c_str());
    }

    // Taken after Init and the opening of the sound, so a slow start does not shorten the run.
    const double start = NowSeconds();
    const double frameLength = 1.0 / options.Fps;
    // No screenshot asked for counts as one already done, which spares the loop a separate test.
    bool screenshotDone = options.Screenshot.empty();
    bool windowSeen = false, infoPrinted = false, musicLost = false;
    int exitCode = ExitOk;
    long frames = 0;
    RenderCost renderCost;
    for (;;) {
        // Read once a turn, so that the end of the run, the music's position and the screenshot
        // are judged by the same time.
        const double elapsed = NowSeconds() - start;
        // A screenshot due within the run is taken even when a slow frame (a loaded machine, a
        // window manager) carries the clock past both its time and the run's end.
        const bool screenshotOwed = !screenshotDone && options.ScreenshotAt <= options.Seconds;
        // With --seconds 2 --at 2, a turn at 2.05 s still renders and takes the picture, and the
        // next one ends the run. With --at 5 the screenshot is not owed, and its absence is
        // reported after the loop.
        if (elapsed >= options.Seconds && !screenshotOwed) {
            break;
        }
        // Looked up afresh each turn, since the plug-in may show its window late and the user may
        // close it.
        HWND window = PluginWindow(host);
        if (window != nullptr) {
            windowSeen = true;
            if (options.WindowInfo && !infoPrinted) {
                PrintWindowInfo(window);
                infoPrinted = true;
            }
        } else if (windowSeen) {
            // Only a window that was seen before can be gone; until then, none just means that it
            // is not shown yet.
            std::printf("window: gone\n");
            break;
        }
        // Refilled before the position is asked for, so that the buffers wait as short a time as
        // possible.
        sound.Feed();
        const int64_t played = sound.Position();
        // Without a device the time gives the place: starting at frame 441000 with 44100 Hz, half
        // a second in is frame 463050. The position may run past the end of the music, as the
        // waveform is read looped.
        const int64_t position =
            played >= 0 ? played
                        : music.FirstFrame + static_cast<int64_t>(elapsed * source.SampleRate());
        // The fill stands first in the condition, so it runs on each turn; musicLost only keeps
        // the message from being repeated.
        if (!FillLoopedWaveform(source, position, module->waveformData) && !musicLost) {
            // A file gone or cut while it plays: said once, and the run goes on in silence.
            musicLost = true;
            exitCode = Fail(ExitAudio, music.Name + ": cannot be read any more: silence from here");
        }
        if (options.RenderCost) {
            // The clock is read right around Render, which leaves message handling and the waiting
            // out of the cost.
            const RenderClock before = RenderClock::Now();
            module->Render(module);
            renderCost.Add(before, RenderClock::Now());
        } else {
            module->Render(module);
        }
        ++frames;
        PumpMessages();
        if (!screenshotDone && elapsed >= options.ScreenshotAt) {
            // Set before the attempt, so a failure is reported once and not tried again on later
            // frames. The capture comes after Render and the message pump, so that this turn's
            // drawing has had its chance to reach the window.
            screenshotDone = true;
            std::string error;
            if (window == nullptr) {
                exitCode = Fail(ExitScreenshot, "no plug-in window to capture");
            } else if (!SaveWindowScreenshot(window, options.Screenshot, error)) {
                exitCode = Fail(ExitScreenshot, error);
            }
        }
        // Due times count from the start and not from the last frame, so small delays do not add
        // up: at 60 frames a second, frame 90 is due at 1.5 s. A loop that is behind does not
        // sleep until it has caught up.
        const double next = start + static_cast<double>(frames) * frameLength;
        const double wait = next - NowSeconds();
        if (wait > 0) {
            // Sleep takes whole milliseconds and the fraction is dropped: 16.7 ms waits 16.
            Sleep(static_cast<DWORD>(wait * 1000));
        }
    }
    if (!screenshotDone) {
        // Reached when --at lies beyond --seconds, or when the window went away first.
        exitCode = Fail(ExitScreenshot, "the run ended before the screenshot was due");
    }
    if (options.Memory) {
        // While the music and the plug-in's window are still there.
        std::printf("memory: %llu kB committed private\n",
                    static_cast<unsigned long long>(CommittedPrivateBytes() >> 10));
    }
    // Quit still has a host window, and the messages it leaves are dispatched before the caller
    // destroys that window.
    module->Quit(module);
    PumpMessages();
    std::printf("frames: %ld\n", frames);
    if (options.RenderCost) {
        renderCost.Print();
    }
    return exitCode;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vishost: %s\n%s", error.c_str(), Usage);
        return ExitUsage;
    }
    if (options.Help) {
        // Help that was asked for goes to standard output with a status of success; after a bad
        // command line the same text goes to standard error.
        std::fputs(Usage, stdout);
        return ExitOk;
    }
    // The tune is held whole; a WAV file is read as it plays, so any length plays in a few
    // kilobytes.
    const Audio tune = options.Wav.empty() ? SynthesizeTune() : Audio{};
    std::unique_ptr<SampleSource> source;
    Music music{nullptr, "the built-in tune", 0};
    if (options.Wav.empty()) {
        source = std::make_unique<HeldAudioSource>(tune);
    } else {
        auto stream = std::make_unique<WavStream>();
        std::string warning;
        music.Name = Utf8(options.Wav);
        // A false return ends the program with the reason in error; a warning is only printed, and
        // the file plays.
        if (!stream->Open(music.Name, error, &warning)) {
            return Fail(ExitAudio, error);
        }
        if (!warning.empty()) {
            std::fprintf(stderr, "vishost: warning: %s: %s\n", music.Name.c_str(), warning.c_str());
        }
        source = std::move(stream);
    }
    music.Source = source.get();
    const double length = static_cast<double>(source->FrameCount()) / source->SampleRate();
    // A start equal to the length is refused too, as no frame is left to play there. Music without
    // frames has length 0, so even the default start of 0 is refused.
    if (options.Start >= length) {
        char text[160];
        std::snprintf(text, sizeof text, "--start %g is past the end of the music (%.1f s)",
                      options.Start, length);
        return Fail(ExitUsage, text);
    }
    // Whole sample frames, with the fraction dropped: 2.5 s at 44100 Hz is frame 110250. The check
    // above keeps the conversion within the music.
    music.FirstFrame = static_cast<int64_t>(options.Start * source->SampleRate());

    LoadedPlugin plugin;
    // Loaded only once the music is ready, so the failures above have no library to free.
    if (!LoadPlugin(options.Plugin, plugin, error)) {
        return Fail(ExitPlugin, error);
    }
    winampVisHeader* header = plugin.Header;
    winampVisModule* module = plugin.Module;

    if (options.DismissDialogs) {
        // Started before Init or Config can run, as a message box from either would hold this
        // thread until someone answers it.
        StartDialogWatchdog();
    }
    int exitCode = ExitOk;
    // --report wins over --config, and neither of them starts a run, so the exit code stays
    // ExitOk.
    if (options.Report) {
        Report(header);
    } else if (options.Config) {
        HWND host = CreateHostWindow();
        // Config gets a host window as its parent, but no Init comes before it and no Quit after
        // it.
        module->hwndParent = host;
        module->Config(module);
        DestroyWindow(host);
    } else {
        HWND host = CreateHostWindow();
        exitCode = Run(options, module, music, host);
        DestroyWindow(host);
    }
    std::fflush(stdout);
    StopDialogWatchdog();
    // Comes after the host window is destroyed and the watchdog stopped, since the plug-in's code
    // must stay loaded while a call can still reach it. header and module point into the library
    // and must not be used from here on.
    FreeLibrary(plugin.Library);
    return exitCode;
}
