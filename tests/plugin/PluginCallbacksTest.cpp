// The plug-in's records and callbacks, driven directly as a host would.

#include "plugin/PlugModule.h"
#include "plugin/Vis.h"
#include "tests/support/ExeDirectory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

BOOL CALLBACK CountWindow(HWND window, LPARAM param) {
    wchar_t className[64];
    GetClassNameW(window, className, 64);
    if (lstrcmpW(className, L"IME") != 0) {
        ++*reinterpret_cast<int*>(param);
    }
    return TRUE;
}

int ThreadWindowCount() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// A settings file with the initial values beside this program, as a player has it.
void WriteSettingsFile() {
    const std::wstring plugins = ExeDirectory() + L"Plugins";
    CreateDirectoryW(plugins.c_str(), nullptr);
    HANDLE file = CreateFileW((plugins + L"\\glowmote.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const char text[] = "0.2\r\n1.5\r\n1.4\r\n1.0\r\n0.0\r\n0.1\r\n2\r\n";
    DWORD written = 0;
    WriteFile(file, text, sizeof text - 1, &written, nullptr);
    CloseHandle(file);
}

} // namespace

TEST(PluginRecords, HeaderAndModuleHoldTheirStoredValues) {
    winampVisHeader* header = winampVisGetHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header, winampVisGetHeader());
    EXPECT_EQ(header->version, 0x101);
    EXPECT_STREQ(header->description, "Zib_qwTs gLoWmoTE");
    winampVisModule* module = header->getModule(0);
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->description, "gLoWmoTE");
    EXPECT_EQ(module->hwndParent, nullptr);
    EXPECT_EQ(module->hDllInstance, nullptr);
    EXPECT_EQ(module->sRate, 0);
    EXPECT_EQ(module->nCh, 0);
    EXPECT_EQ(module->latencyMs, 30);
    EXPECT_EQ(module->delayMs, 0);
    EXPECT_EQ(module->spectrumNch, 0);
    EXPECT_EQ(module->waveformNch, 2);
    const unsigned char zeros[2][576] = {};
    EXPECT_EQ(std::memcmp(module->spectrumData, zeros, sizeof zeros), 0);
    EXPECT_EQ(std::memcmp(module->waveformData, zeros, sizeof zeros), 0);
    EXPECT_EQ(module->Config, &Config);
    EXPECT_EQ(module->Init, &Init);
    EXPECT_EQ(module->Render, &Render);
    EXPECT_EQ(module->Quit, &Quit);
    EXPECT_EQ(module->userData, nullptr);
}

TEST(PluginRecords, OnlyIndexZeroHasAModule) {
    for (int which : {1, -1, 2, 0x7fffffff, static_cast<int>(0x80000000)}) {
        EXPECT_EQ(getModule(which), nullptr) << which;
    }
}

// One process, one sequence: the callbacks share the library's state as in a player.
TEST(PluginCallbacks, GuardsLevelByteAndWindowLifetime) {
    winampVisModule* module = getModule(0);
    const int windowsBefore = ThreadWindowCount();

    // With no window yet, Render and Quit touch nothing.
    EXPECT_EQ(module->Render(module), 0);
    module->Quit(module);
    module->Quit(module);
    EXPECT_EQ(ThreadWindowCount(), windowsBefore);
    EXPECT_EQ(PluginFountainState().LevelFrameCount, 0);

    WriteSettingsFile();
    ASSERT_EQ(module->Init(module), 0);
    const int windowsRunning = ThreadWindowCount();
    EXPECT_GT(windowsRunning, windowsBefore);
    // A second Init without Quit makes no second window.
    ASSERT_EQ(module->Init(module), 0);
    EXPECT_EQ(ThreadWindowCount(), windowsRunning);

    // Only channel 0's last sample is the level: fill everything else with another value.
    std::memset(module->waveformData, 77, sizeof module->waveformData);
    std::memset(module->spectrumData, 99, sizeof module->spectrumData);
    module->waveformData[0][575] = 200;
    const double average0 = PluginFountainState().LevelAverage;
    const int frames0 = PluginFountainState().LevelFrameCount;
    ASSERT_EQ(frames0, 0);
    double expected = average0;
    for (int frame = 0; frame < 7; ++frame) {
        EXPECT_EQ(module->Render(module), 0);
        expected = (200 + expected) / 2;
        EXPECT_EQ(PluginFountainState().LevelAverage, expected) << "frame " << frame;
    }
    EXPECT_EQ(module->Render(module), 0); // the eighth frame latches
    EXPECT_EQ(PluginFountainState().LevelLatched, expected);

    module->Quit(module);
    EXPECT_EQ(ThreadWindowCount(), windowsBefore);
    EXPECT_EQ(module->Render(module), 0);
    module->Quit(module);

    // Config reads no state and may come at any time; a test cannot press its button, so only
    // the text is checked here (the host test sees the box itself).
    EXPECT_NE(std::wstring(AboutText).find(L"See glowmote-readme.txt for detail!"),
              std::wstring::npos);
}
