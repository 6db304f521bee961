// The built vis_glowmote.dll as players load it: some keep it loaded, some load and free it around
// every run. Each load starts from the library's initial state, and loading, running and freeing
// it over and over leaves nothing behind.

#include "plugin/VisRecords.h"
#include "tests/plugin/GrowthTrend.h"
#include "tests/plugin/ProcessResources.h"
#include "tests/support/ExeDirectory.h"
#include "tools/hostkit/HostLoop.h"
#include "tools/hostkit/PluginLibrary.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int LoadCycles = 30;

// Every load and unload of a DLL linked with MinGW's static libgcc leaves behind what the runtime
// set up at the load: a semaphore of the unwinder's (a DLL of a few lines that throws leaves the
// same) and about 20 kB, plus a second semaphore once a guarded static has been initialised. That
// is the toolchain's and bounded by the number of loads; the plug-in's own would come on top.
constexpr long RuntimeHandlesPerLoad = 2;
constexpr uint64_t RuntimeBytesPerLoad = 32 << 10;

std::wstring LibraryPath() {
    return ExeDirectory() + L"Plugins\\vis_glowmote.dll";
}

// One load of the library: the calls a careless host makes before Init, a short run, and the calls
// it makes after Quit.
void RunOnce(HMODULE library) {
    winampVisHeader* header = VisHeaderOf(library);
    ASSERT_NE(header, nullptr);
    for (int which : {INT_MIN, -65536, -2, -1, 1, 2, 3, 255, 256, 65536, INT_MAX}) {
        ASSERT_EQ(header->getModule(which), nullptr) << which;
    }
    winampVisModule* module = header->getModule(0);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(header->getModule(0), module);
    // A fresh load: the samples the last run left went with the library.
    const unsigned char zeros[sizeof module->waveformData] = {};
    EXPECT_EQ(std::memcmp(module->waveformData, zeros, sizeof zeros), 0);

    EXPECT_EQ(module->Render(module), 0);
    module->Quit(module);
    ASSERT_EQ(module->Init(module), 0);
    PumpMessages();
    ASSERT_EQ(ProcessWindowsOfClass(L"TPlugDialog").size(), 1u);
    for (int frame = 0; frame < 20; ++frame) {
        std::memset(module->waveformData, (frame * 13) & 0xFF, sizeof module->waveformData);
        ASSERT_EQ(module->Render(module), 0);
        PumpMessages();
    }
    module->Quit(module);
    PumpMessages();
    module->Quit(module);
    EXPECT_EQ(module->Render(module), 0);
    EXPECT_TRUE(ProcessWindowsOfClass(L"TPlugDialog").empty());
}

TEST(LibraryCycles, LoadRunAndFreeAgainAndAgainLeaveNothingBehind) {
    const std::wstring path = LibraryPath();
    ProcessResources afterFirst;
    std::vector<double> heapBytes, privateBytes; // after each load, room made before the first
    heapBytes.reserve(LoadCycles);
    privateBytes.reserve(LoadCycles);
    for (int cycle = 1; cycle <= LoadCycles; ++cycle) {
        HMODULE library = LoadLibraryW(path.c_str());
        ASSERT_NE(library, nullptr) << "cannot load the plug-in, error " << GetLastError();
        RunOnce(library);
        if (HasFatalFailure()) {
            FreeLibrary(library);
            return;
        }
        ASSERT_TRUE(FreeLibrary(library));
        ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "the library stayed loaded";
        // The window class went with the library, so the next load registers its own.
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        EXPECT_FALSE(GetClassInfoExW(library, L"TPlugDialog", &windowClass)) << cycle;
        if (cycle == 1) {
            afterFirst = TakeProcessResources();
        }
        heapBytes.push_back(static_cast<double>(process_resources::HeapBytesInUse()));
        privateBytes.push_back(static_cast<double>(process_resources::CommittedPrivateBytes()));
    }
    const ProcessResources afterLast = TakeProcessResources();
    constexpr long Slack = 4;
    constexpr long Reloads = LoadCycles - 1;
    EXPECT_LE(afterLast.Handles, afterFirst.Handles + Reloads * RuntimeHandlesPerLoad + Slack)
        << "after the first: " << afterFirst << "; after the last: " << afterLast;
    EXPECT_LE(afterLast.GdiObjects, afterFirst.GdiObjects + Slack)
        << "after the first: " << afterFirst << "; after the last: " << afterLast;
    EXPECT_EQ(afterLast.Windows, afterFirst.Windows);
    // Memory by its trend over the loads: no more than the runtime's share a load.
    const double heapGrowth = LateGrowthPerCycle(heapBytes);
    const double privateGrowth = LateGrowthPerCycle(privateBytes);
    EXPECT_LE(heapGrowth, RuntimeBytesPerLoad) << "heap bytes in use grow by " << heapGrowth;
    EXPECT_LE(privateGrowth, RuntimeBytesPerLoad) << "committed memory grows by " << privateGrowth;
    std::printf("%d loads; after the first: %s; after the last: %s; late growth a load: heaps %.0f "
                "bytes, committed %.0f bytes\n",
                LoadCycles, ::testing::PrintToString(afterFirst).c_str(),
                ::testing::PrintToString(afterLast).c_str(), heapGrowth, privateGrowth);
}

} // namespace
