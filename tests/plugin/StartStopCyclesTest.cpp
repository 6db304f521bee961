// Hundreds of runs in one process, as a player gives them over an evening: every run's window,
// drawing objects, handles and memory go with its Quit, and the particles carry over from one run
// to the next.

#include "plugin/PlugModule.h"
#include "plugin/Vis.h"
#include "tests/plugin/GrowthTrend.h"
#include "tests/plugin/ProcessResources.h"
#include "tests/plugin/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifndef START_STOP_CYCLES
#define START_STOP_CYCLES 200
#endif

namespace {

constexpr int FramesPerRun = 60;

// GLOWMOTE_START_STOP_CYCLES sets the number of runs; GLOWMOTE_LONG_SOAKS (anything but 0) makes
// it a thousand.
int Cycles() {
    if (const char* cycles = std::getenv("GLOWMOTE_START_STOP_CYCLES"); cycles && *cycles) {
        return std::max(2, std::atoi(cycles));
    }
    const char* longSoaks = std::getenv("GLOWMOTE_LONG_SOAKS");
    return longSoaks && *longSoaks && std::strcmp(longSoaks, "0") != 0 ? 1000 : START_STOP_CYCLES;
}

void FillWaveform(winampVisModule& module, int frame) {
    const auto level = static_cast<unsigned char>(128 + 127 * std::sin(frame * 0.07));
    std::memset(module.waveformData, level, sizeof module.waveformData);
}

// Allocator noise (steps early on, single spikes) passes; a steady leak of a few bytes a cycle
// fails.
TEST(GrowthTrend, SeesASteadyLeakButNotSteps) {
    const int cycles = 200;
    std::vector<double> settling, spiky, leaking;
    for (int i = 0; i < cycles; ++i) {
        settling.push_back(9000000.0 + (i < 30 ? i * 40000 : 1200000) + (i > 120 ? 4096 : 0));
        spiky.push_back(5000000.0 + (i % 37 == 0 ? 65536 : 0) + (i % 2) * 16);
        leaking.push_back(5000000.0 + (i % 2) * 16 + 4.0 * i);
    }
    EXPECT_LT(LateGrowthPerCycle(settling), 1024 / 8.0);
    EXPECT_LT(LateGrowthPerCycle(spiky), 1.0);
    EXPECT_GE(LateGrowthPerCycle(leaking), 3.5);
}

// A few small blocks show in the heaps' bytes in use, and go when they are freed.
TEST(ProcessResources, HeapBytesSeeSmallBlocks) {
    const uint64_t before = process_resources::HeapBytesInUse();
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) {
        blocks.push_back(std::malloc(8));
    }
    const uint64_t holding = process_resources::HeapBytesInUse();
    for (void* block : blocks) {
        std::free(block);
    }
    const uint64_t after = process_resources::HeapBytesInUse();
    EXPECT_GE(holding, before + 800);
    EXPECT_LE(after, holding - 800);
}

// The counters must see a leak of this process's own making, or comparing them proves nothing.
TEST(ProcessResources, CountWhatTheProcessMakesAndReleases) {
    const ProcessResources before = TakeProcessResources();
    HANDLE events[8];
    HBRUSH brushes[8];
    for (int i = 0; i < 8; ++i) {
        events[i] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        brushes[i] = CreateSolidBrush(RGB(i, 2, 3));
    }
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    auto block = std::make_unique<char[]>(8 << 20);
    std::memset(block.get(), 1, 8 << 20);
    const ProcessResources holding = TakeProcessResources();
    EXPECT_GE(holding.Handles, before.Handles + 8) << holding;
    EXPECT_GE(holding.GdiObjects, before.GdiObjects + 8) << holding;
    EXPECT_GE(holding.UserObjects, before.UserObjects + 1) << holding;
    EXPECT_GE(holding.Windows, before.Windows + 1) << holding;
    EXPECT_GE(holding.PrivateBytes, before.PrivateBytes + (8 << 20)) << holding;

    block.reset();
    DestroyWindow(window);
    for (int i = 0; i < 8; ++i) {
        CloseHandle(events[i]);
        DeleteObject(brushes[i]);
    }
    const ProcessResources after = TakeProcessResources();
    EXPECT_LE(after.Handles, holding.Handles - 8) << after;
    EXPECT_LE(after.PrivateBytes, holding.PrivateBytes - (8 << 20)) << after;
    EXPECT_LE(after.GdiObjects, holding.GdiObjects - 8) << after;
    EXPECT_LE(after.Windows, holding.Windows - 1) << after;
}

TEST(StartStopCycles, EveryRunReleasesWhatItMadeAndTheParticlesCarryOver) {
    MessageBoxCatcher boxes;
    winampVisModule* module = getModule(0);
    const FountainState& fountain = PluginFountainState();
    auto pool = std::make_unique<TParticle[]>(ParticleCount);
    const size_t poolBytes = sizeof(TParticle) * ParticleCount;
    const long windowsStopped = process_resources::CountWindows();
    const int cycles = Cycles();
    ProcessResources afterFirst;
    std::vector<double> heapBytes, privateBytes; // after each run, room made before the first
    heapBytes.reserve(cycles);
    privateBytes.reserve(cycles);
    int runsStartingWithParticles = 0;
    int frame = 0;

    for (int run = 1; run <= cycles; ++run) {
        ASSERT_EQ(module->Init(module), 0) << "run " << run;
        PumpMessages();
        ASSERT_GT(LiveDirectDrawObjects(), 0) << "run " << run;
        // Init starts a new run on the pool the last Quit left.
        if (run > 1) {
            ASSERT_EQ(std::memcmp(fountain.Particles, pool.get(), poolBytes), 0)
                << "run " << run << " did not begin with the particles of the run before";
            bool anyAlive = false;
            for (int i = 0; i < ParticleCount; ++i) {
                anyAlive = anyAlive || pool[i].Alive != 0;
            }
            runsStartingWithParticles += anyAlive ? 1 : 0;
        }
        for (int i = 0; i < FramesPerRun; ++i, ++frame) {
            FillWaveform(*module, frame);
            ASSERT_EQ(module->Render(module), 0);
            PumpMessages();
        }
        module->Quit(module);
        PumpMessages();
        std::memcpy(pool.get(), fountain.Particles, poolBytes);

        ASSERT_EQ(LiveDirectDrawObjects(), 0) << "run " << run;
        ASSERT_EQ(process_resources::CountWindows(), windowsStopped) << "run " << run;
        if (run == 1) {
            afterFirst = TakeProcessResources();
        }
        heapBytes.push_back(static_cast<double>(process_resources::HeapBytesInUse()));
        privateBytes.push_back(static_cast<double>(process_resources::CommittedPrivateBytes()));
    }
    const ProcessResources afterLast = TakeProcessResources();

    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(runsStartingWithParticles, cycles - 1);
    // A leak of one object per run would show as cycles - 1; the slack is for the
    // system's own lazy allocations.
    constexpr long Slack = 4;
    EXPECT_LE(afterLast.Handles, afterFirst.Handles + Slack)
        << "after the first run: " << afterFirst << "; after the last: " << afterLast;
    EXPECT_LE(afterLast.GdiObjects, afterFirst.GdiObjects + Slack)
        << "after the first run: " << afterFirst << "; after the last: " << afterLast;
    EXPECT_LE(afterLast.UserObjects, afterFirst.UserObjects + Slack)
        << "after the first run: " << afterFirst << "; after the last: " << afterLast;
    EXPECT_EQ(afterLast.Windows, afterFirst.Windows);
    // Memory by its trend over the runs: the heaps' bytes in use must not grow at all late on
    // (a leak of even a few bytes a run shows), committed memory not by a page every few runs (a
    // drawing surface is 480 kB).
    const double heapGrowth = LateGrowthPerCycle(heapBytes);
    const double privateGrowth = LateGrowthPerCycle(privateBytes);
    EXPECT_LT(heapGrowth, 1.0) << "heap bytes in use grow by " << heapGrowth << " a run";
    EXPECT_LT(privateGrowth, 1024.0) << "committed memory grows by " << privateGrowth << " a run";
    std::printf("%d runs; after the first: %s; after the last: %s; late growth a run: heaps %.2f "
                "bytes, committed %.0f bytes\n",
                cycles, ::testing::PrintToString(afterFirst).c_str(),
                ::testing::PrintToString(afterLast).c_str(), heapGrowth, privateGrowth);
    if (std::getenv("GLOWMOTE_PRINT_SAMPLES")) {
        for (size_t i = 0; i < heapBytes.size(); ++i) {
            std::printf("%zu %.0f %.0f\n", i, heapBytes[i], privateBytes[i]);
        }
    }
}

} // namespace
