// Hosts that call the plug-in in orders the interface does not promise, and every failure a user
// can meet on the way: none of it may crash the host, leave a second window or leave objects
// behind. One process and one library state, as in a player; the first test must run first.

#include "plugin/HostName.h"
#include "plugin/PlugModule.h"
#include "plugin/Vis.h"
#include "tests/plugin/ProcessResources.h"
#include "tests/support/ExeDirectory.h"
#include "tests/plugin/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::wstring PluginsFolder = ExeDirectory() + L"Plugins";
const std::wstring SettingsPath = PluginsFolder + L"\\glowmote.txt";

void WriteSettingsFile() {
    CreateDirectoryW(PluginsFolder.c_str(), nullptr);
    HANDLE file = CreateFileW(SettingsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const char text[] = "0.2\r\n1.5\r\n1.4\r\n1.0\r\n0.0\r\n0.1\r\n2\r\n";
    DWORD written = 0;
    WriteFile(file, text, sizeof text - 1, &written, nullptr);
    CloseHandle(file);
}

int PlugWindowCount() {
    return static_cast<int>(ProcessWindowsOfClass(L"TPlugDialog").size());
}

HWND PlugWindow() {
    const std::vector<HWND> windows = ProcessWindowsOfClass(L"TPlugDialog");
    return windows.empty() ? nullptr : windows.front();
}

class HostMisuse : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteSettingsFile();
        windowsBefore_ = process_resources::CountWindows();
    }
    void TearDown() override {
        module->Quit(module);
        PumpMessages();
        EXPECT_EQ(PlugWindowCount(), 0);
        EXPECT_EQ(LiveDirectDrawObjects(), 0);
        EXPECT_EQ(process_resources::CountWindows(), windowsBefore_);
    }

    // Frames as a host gives them, with the window's messages between them.
    void RenderFrames(int count) {
        for (int i = 0; i < count; ++i, ++frame_) {
            std::memset(module->waveformData, static_cast<int>(128 + 120 * std::sin(frame_ * 0.1)),
                        sizeof module->waveformData);
            ASSERT_EQ(module->Render(module), 0);
            PumpMessages();
        }
    }

    winampVisModule* module = getModule(0);
    const FountainState& fountain = PluginFountainState();

  private:
    long windowsBefore_ = 0;
    int frame_ = 0;
};

TEST_F(HostMisuse, RenderQuitAndConfigBeforeAnyInitTouchNothing) {
    MessageBoxCatcher boxes;
    module->Config(module);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(module->Render(module), 0);
        module->Quit(module);
    }
    EXPECT_EQ(PlugWindowCount(), 0);
    EXPECT_EQ(fountain.LevelFrameCount, 0) << "no frame step ran";
    EXPECT_EQ(fountain.LastTick, 0.0) << "the fountain was not started";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, AboutText);
}

TEST_F(HostMisuse, InitTwiceKeepsOneWindowAndOneSetOfDrawingObjects) {
    ASSERT_EQ(module->Init(module), 0);
    PumpMessages();
    const int32_t objects = LiveDirectDrawObjects();
    ASSERT_GT(objects, 0);
    RenderFrames(10);
    ASSERT_EQ(module->Init(module), 0);
    PumpMessages();
    EXPECT_EQ(PlugWindowCount(), 1);
    EXPECT_EQ(LiveDirectDrawObjects(), objects);
    RenderFrames(10);
    EXPECT_TRUE(IsWindowVisible(PlugWindow()));
    // One Quit takes all of it away (TearDown checks).
}

TEST_F(HostMisuse, ConfigWhileRunningShowsTheAboutBoxAndTheRunGoesOn) {
    ASSERT_EQ(module->Init(module), 0);
    RenderFrames(10);
    {
        MessageBoxCatcher boxes;
        module->Config(module);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Text, AboutText);
        EXPECT_EQ(boxes.Boxes()[0].Title, HostProgramName());
    }
    const int levelFrames = fountain.LevelFrameCount;
    RenderFrames(3);
    EXPECT_NE(fountain.LevelFrameCount, levelFrames) << "frames stopped after the about box";
    EXPECT_EQ(PlugWindowCount(), 1);
}

// The close box only hides the window: frames go on being drawn and presented unseen.
TEST_F(HostMisuse, RenderAfterTheUserClosedTheWindow) {
    ASSERT_EQ(module->Init(module), 0);
    RenderFrames(5);
    const int32_t objects = LiveDirectDrawObjects();
    SendMessageW(PlugWindow(), WM_CLOSE, 0, 0);
    PumpMessages();
    ASSERT_EQ(PlugWindowCount(), 1);
    EXPECT_FALSE(IsWindowVisible(PlugWindow()));
    DirectDrawSpy spy;
    RenderFrames(30);
    EXPECT_EQ(spy.Count(DirectDrawCall::Blt, SurfaceRole::Screen), 30);
    EXPECT_EQ(LiveDirectDrawObjects(), objects);
    EXPECT_FALSE(IsWindowVisible(PlugWindow())) << "nothing shows it again";
}

// A host that tears down every window it can find, the plug-in's among them, and goes on calling.
TEST_F(HostMisuse, RenderAfterTheHostDestroyedTheWindow) {
    ASSERT_EQ(module->Init(module), 0);
    RenderFrames(5);
    DestroyWindow(PlugWindow());
    PumpMessages();
    EXPECT_EQ(PlugWindowCount(), 0);
    EXPECT_EQ(LiveDirectDrawObjects(), 0) << "the drawing objects went with the window";
    RenderFrames(30);
    module->Quit(module);
    // And the next run is whole again.
    ASSERT_EQ(module->Init(module), 0);
    PumpMessages();
    EXPECT_EQ(PlugWindowCount(), 1);
    EXPECT_GT(LiveDirectDrawObjects(), 0);
    RenderFrames(5);
}

// Every way the settings file can fail: the box names the failure, Init stops before the window,
// and a host that ignores the result and goes on calling Render and Quit comes to no harm. The
// next Init with the file back runs normally.
struct SettingsFault {
    const char* Name;
    std::function<void()> Make; // spoils the file
    std::function<void()> Undo; // repairs it before the next Init
    const wchar_t* Message;
};

class SettingsFailure : public HostMisuse, public ::testing::WithParamInterface<SettingsFault> {};

HANDLE Holder = INVALID_HANDLE_VALUE;

const SettingsFault SettingsFaults[] = {
    {"MissingFile", [] { DeleteFileW(SettingsPath.c_str()); }, [] {}, L"File not found"},
    {"MissingPluginsFolder",
     [] {
         DeleteFileW(SettingsPath.c_str());
         RemoveDirectoryW(PluginsFolder.c_str());
     },
     [] {}, L"Invalid filename"},
    {"FolderInPlaceOfTheFile",
     [] {
         DeleteFileW(SettingsPath.c_str());
         CreateDirectoryW(SettingsPath.c_str(), nullptr);
     },
     [] { RemoveDirectoryW(SettingsPath.c_str()); }, L"File access denied"},
    // Another program has it open for writing (an editor saving it, say).
    {"LockedByAWriter",
     [] {
         Holder = CreateFileW(SettingsPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
     },
     [] {
         CloseHandle(Holder);
         Holder = INVALID_HANDLE_VALUE;
     },
     L"I/O error 32"},
};

TEST_P(SettingsFailure, ShowsTheBoxStartsNothingAndLaterCallsAreHarmless) {
    const SettingsFault& fault = GetParam();
    // Leftovers of an earlier run in the same process.
    ASSERT_EQ(module->Init(module), 0);
    RenderFrames(20);
    module->Quit(module);
    const double lastTick = fountain.LastTick;
    const int levelFrames = fountain.LevelFrameCount;

    fault.Make();
    {
        MessageBoxCatcher boxes;
        EXPECT_NE(module->Init(module), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const std::wstring text = boxes.Boxes()[0].Text;
        EXPECT_EQ(text.rfind(fault.Message, 0), 0u) << std::string(text.begin(), text.end());
        EXPECT_NE(text.find(SettingsPath), std::wstring::npos) << "names the path it tried";
        EXPECT_EQ(boxes.Boxes()[0].Title, HostProgramName());
        EXPECT_TRUE(boxes.Boxes()[0].HasIcon);
    }
    EXPECT_EQ(PlugWindowCount(), 0);
    EXPECT_EQ(LiveDirectDrawObjects(), 0);
    RenderFrames(10);
    module->Quit(module);
    module->Quit(module);
    EXPECT_EQ(fountain.LastTick, lastTick) << "the fountain was started";
    EXPECT_EQ(fountain.LevelFrameCount, levelFrames) << "a frame step ran without a window";

    fault.Undo();
    WriteSettingsFile();
    ASSERT_EQ(module->Init(module), 0);
    EXPECT_EQ(PlugWindowCount(), 1);
    RenderFrames(5);
}

INSTANTIATE_TEST_SUITE_P(Fault, SettingsFailure, ::testing::ValuesIn(SettingsFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

// No DirectDraw: the box at the first show, an empty window, frames that draw nothing.
TEST_F(HostMisuse, MissingDirectDrawShowsTheBoxAndFramesGoOnEmpty) {
    {
        DirectDrawSpy spy;
        spy.Fail(DirectDrawCall::LoadLibrary, SurfaceRole::None, E_FAIL);
        MessageBoxCatcher boxes;
        EXPECT_EQ(module->Init(module), 0);
        PumpMessages();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Text, L"DDraw.dll not loaded.");
        EXPECT_TRUE(boxes.Boxes()[0].HasIcon);
        EXPECT_EQ(PlugWindowCount(), 1);
        EXPECT_EQ(LiveDirectDrawObjects(), 0);
        RenderFrames(30);
        EXPECT_EQ(spy.Count(DirectDrawCall::Blt, SurfaceRole::Screen), 0);
        module->Quit(module);
    }
    // DirectDraw back: the next run draws again.
    ASSERT_EQ(module->Init(module), 0);
    PumpMessages();
    EXPECT_GT(LiveDirectDrawObjects(), 0);
    RenderFrames(5);
}

// DirectDraw's lost surfaces: once lost they stay lost until a Restore goes through, and Restore
// is refused while another display mode lasts. Counts the presents and the pattern surfaces made.
class LostSurfaces {
  public:
    LostSurfaces() {
        Lost = false;
        RefusedRestores = 0;
        Presents = 0;
        PatternSurfaces = 0;
        previous_ = SetDirectDrawFaultHook(&LostSurfaces::Hook);
    }
    ~LostSurfaces() { SetDirectDrawFaultHook(previous_); }
    LostSurfaces(const LostSurfaces&) = delete;
    LostSurfaces& operator=(const LostSurfaces&) = delete;

    static inline bool Lost = false;
    static inline int RefusedRestores = 0; // -1: until told otherwise
    static inline int Presents = 0;
    static inline int PatternSurfaces = 0;

  private:
    static HRESULT Hook(DirectDrawCall call, SurfaceRole role) {
        switch (call) {
        case DirectDrawCall::IsLost:
            return Lost ? DDERR_SURFACELOST : DD_OK;
        case DirectDrawCall::Restore:
            if (RefusedRestores != 0) {
                RefusedRestores -= RefusedRestores > 0 ? 1 : 0;
                return DDERR_WRONGMODE;
            }
            // The screen surface is restored first, the drawing surface last.
            Lost = Lost && role != SurfaceRole::Drawing;
            return DD_OK;
        case DirectDrawCall::Blt:
            Presents += role == SurfaceRole::Screen ? 1 : 0;
            return DD_OK;
        case DirectDrawCall::CreateSurface:
            PatternSurfaces += role == SurfaceRole::Pattern ? 1 : 0;
            return DD_OK;
        default:
            return DD_OK;
        }
    }

    DirectDrawFaultHook previous_;
};

// Surfaces lost while running and not restorable for a while: presents are skipped silently,
// then come back with the patterns rebuilt.
TEST_F(HostMisuse, LostSurfacesAreMetSilentlyAndPresentsComeBack) {
    ASSERT_EQ(module->Init(module), 0);
    RenderFrames(10);
    MessageBoxCatcher boxes;
    LostSurfaces surfaces;
    LostSurfaces::Lost = true;
    LostSurfaces::RefusedRestores = 10;
    RenderFrames(10);
    EXPECT_EQ(LostSurfaces::Presents, 0) << "presented while lost";
    EXPECT_EQ(LostSurfaces::PatternSurfaces, 0);
    RenderFrames(20);
    EXPECT_EQ(LostSurfaces::Presents, 20) << "presents did not resume at once";
    EXPECT_GT(LostSurfaces::PatternSurfaces, 0) << "the patterns were not rebuilt";
    EXPECT_FALSE(LostSurfaces::Lost);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// What a change of the display mode does to DirectDraw, played through the fault seam: every
// surface lost, restoring refused while the other mode lasts, WM_DISPLAYCHANGE at each change.
// Wine on a virtual X display offers no second mode to change to; where the system offers one and
// GLOWMOTE_REAL_MODE_CHANGE is set, the mode is really changed instead (it changes the screen for
// every program on it, so never unasked).
TEST_F(HostMisuse, DisplayModeChangeWhileRunning) {
    ASSERT_EQ(module->Init(module), 0);
    RenderFrames(10);
    MessageBoxCatcher boxes;
    DEVMODEW current = {};
    current.dmSize = sizeof current;
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current));
    DEVMODEW other = {};
    other.dmSize = sizeof other;
    bool found = false;
    for (DWORD i = 0; !found && EnumDisplaySettingsW(nullptr, i, &other); ++i) {
        found = other.dmPelsWidth >= 800 && other.dmPelsHeight >= 600 &&
                (other.dmPelsWidth != current.dmPelsWidth ||
                 other.dmBitsPerPel != current.dmBitsPerPel);
    }
    found = found && std::getenv("GLOWMOTE_REAL_MODE_CHANGE") != nullptr;
    if (found && ChangeDisplaySettingsExW(nullptr, &other, nullptr, CDS_FULLSCREEN, nullptr) ==
                     DISP_CHANGE_SUCCESSFUL) {
        RenderFrames(30);
        ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr);
        RenderFrames(30);
    } else {
        LostSurfaces surfaces;
        LostSurfaces::Lost = true;
        LostSurfaces::RefusedRestores = -1;
        SendMessageW(PlugWindow(), WM_DISPLAYCHANGE, 16, MAKELPARAM(800, 600));
        RenderFrames(30);
        EXPECT_EQ(LostSurfaces::Presents, 0);
        LostSurfaces::RefusedRestores = 0;
        SendMessageW(PlugWindow(), WM_DISPLAYCHANGE, current.dmBitsPerPel,
                     MAKELPARAM(current.dmPelsWidth, current.dmPelsHeight));
        RenderFrames(10);
        EXPECT_EQ(LostSurfaces::Presents, 10);
        EXPECT_GT(LostSurfaces::PatternSurfaces, 0);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(PlugWindowCount(), 1);
}

} // namespace
