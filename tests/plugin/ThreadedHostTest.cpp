// The plug-in under a host that calls Init and Quit on its main thread, which dispatches the
// window's messages, and Render on a thread of its own.

#include "plugin/PlugModule.h"
#include "plugin/Vis.h"
#include "tests/plugin/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#ifndef THREADED_HOST_SECONDS
// A build may define another length. With 10, the repainting phase ends 9300 ms after the start
// and the frames-only phase adds about 500 ms.
#define THREADED_HOST_SECONDS 10
#endif

namespace {

// The plug-in's window in this process (other test programs may show theirs on the same display).
HWND PlugWindow() {
    // Each match goes back in as the window to search behind, so the loop walks on past windows of
    // other processes until a null ends it.
    for (HWND window = nullptr;
         (window = FindWindowExW(nullptr, window, L"TPlugDialog", nullptr)) != nullptr;) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) {
            return window;
        }
    }
    return nullptr;
}

HWND ControlOf(HWND window) {
    return FindWindowExW(window, nullptr, L"TDXDraw", nullptr);
}

// A level that rises and falls, as music does.
void FillWaveform(winampVisModule& module, int frame) {
    // The level swings between 8 and 248, so the cast to a byte cannot overflow, and one full
    // swing takes about 126 frames.
    const auto level = static_cast<unsigned char>(128 + 120 * std::sin(frame * 0.05));
    for (auto& channel : module.waveformData) {
        for (auto& sample : channel) {
            sample = level;
        }
    }
}

// The thread works on this object through `this`, so the object must stay in place until Join
// returns. No ASSERT stands between Start and Join, since a failing one would leave the test and
// destroy the object under the running thread.
struct RenderThread {
    winampVisModule* Module;
    std::atomic<bool> Stop{false};
    std::atomic<int> Frames{0};
    std::atomic<int> NonZeroResults{0};
    HANDLE Thread = nullptr;

    static DWORD WINAPI Run(void* context) {
        auto* self = static_cast<RenderThread*>(context);
        for (int frame = 0; !self->Stop; ++frame) {
            FillWaveform(*self->Module, frame);
            if (Render(self->Module) != 0) {
                // Results are counted here and checked on the test's own thread after Join.
                ++self->NonZeroResults;
            }
            ++self->Frames;
            Sleep(1);
        }
        return 0;
    }
    void Start() { Thread = CreateThread(nullptr, 0, &RenderThread::Run, this, 0, nullptr); }
    void Join() {
        Stop = true;
        WaitForSingleObject(Thread, INFINITE);
        CloseHandle(Thread);
    }
};

TEST(ThreadedHost, FramesOnTheirOwnThreadWhileTheWindowRepaintsAndRestores) {
    winampVisModule* module = getModule(0);
    ASSERT_EQ(Init(module), 0);
    const HWND window = PlugWindow();
    ASSERT_NE(window, nullptr);
    const HWND control = ControlOf(window);
    ASSERT_NE(control, nullptr);

    RenderThread render{module};
    render.Start();
    const DWORD start = GetTickCount();
    const DWORD churnUntil = start + (THREADED_HOST_SECONDS * 1000 - 700);
    // The frames asked for below while the window churns, however busy the machine: a render
    // thread that the repaints block never gets there, and the minute runs out.
    const long framesWanted = THREADED_HOST_SECONDS * 20L;
    const auto churning = [&] {
        return GetTickCount() < churnUntil ||
               (render.Frames.load() <= framesWanted && GetTickCount() - start < 60000);
    };
    for (int round = 0; churning(); ++round) {
        PumpMessages();
        InvalidateRect(control, nullptr, TRUE);
        UpdateWindow(control);
        if (round % 5 == 2) {
            SendMessageW(window, WM_QUERYNEWPALETTE, 0, 0);
        }
        if (round % 100 == 0) {
            RECT frame = {};
            GetWindowRect(window, &frame);
            const int step = (round / 100) % 2 == 0 ? 8 : -8;
            SetWindowPos(window, nullptr, frame.left + step, frame.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        Sleep(1);
    }
    // Only frames now, so that the picture is the fountain rather than a fresh repaint.
    for (int i = 0; i < 50; ++i) {
        PumpMessages();
        Sleep(10);
    }
    const ScreenPixels shown = ClientOnceShown(
        control, [](const ScreenPixels& pixels) { return pixels.CountBrighterThan(96) > 20; });
    render.Join();
    Quit(module);

    EXPECT_GT(render.Frames.load(), framesWanted);
    EXPECT_EQ(render.NonZeroResults.load(), 0);
    EXPECT_GT(shown.CountBrighterThan(96), 20) << "particles show";
    EXPECT_EQ(PlugWindow(), nullptr);
    EXPECT_EQ(LiveDirectDrawObjects(), 0);
}

// One thread, as most players do it: the fountain shows and moves from frame to frame.
TEST(SingleThreadHost, FountainShowsAndMoves) {
    winampVisModule* module = getModule(0);
    // The second run shows that Init works again after Quit in the same process.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(Init(module), 0);
        const HWND control = ControlOf(PlugWindow());
        ASSERT_NE(control, nullptr);
        auto runFor = [&](DWORD milliseconds) {
            // Static, so the waveform goes on where it stopped, across calls and across both runs.
            static int frame = 0;
            const DWORD until = GetTickCount() + milliseconds;
            while (GetTickCount() < until) {
                FillWaveform(*module, frame++);
                Render(module);
                PumpMessages();
            }
        };
        runFor(2000);
        const ScreenPixels first = ScreenPixels::OfClient(control);
        runFor(300);
        const ScreenPixels later = ScreenPixels::OfClient(control);
        Quit(module);

        EXPECT_GT(first.CountBrighterThan(96), 20) << "glowing particles";
        EXPECT_GT(first.CountEqual(0), first.Width() * first.Height() / 2) << "over black";
        EXPECT_FALSE(first == later) << "the picture changes from frame to frame";
        EXPECT_EQ(LiveDirectDrawObjects(), 0);
    }
}

} // namespace
