// The plug-in's frames allocate nothing once running: the frame step and the zoom of each picture
// into the widget's pixels, counted by every operator new of this program. The sprite sheet makes
// each size's pre-scaled block at its first use, so the count starts once every level has been
// seen. (Qt's own repaint requests are Qt's.)

#include "players/audacious/FountainRun.h"
#include "players/audacious/FountainWidget.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AudaciousAllocation, CountingWorks) {
    const long before = AllocationsSoFar();
    auto probe = std::make_unique<int>(1);
    EXPECT_EQ(AllocationsSoFar() - before, 1);
}

TEST(AudaciousAllocation, NoFrameAllocatesOnceRunning) {
    FountainRun run;
    FountainWidget widget(run, false);
    widget.resize(1000, 700);
    run.Start(Settings{}, 1, 0);
    uint32_t k = 1;
    // Every level byte, many times over (37 is odd), and the widget's pixels for its size.
    for (; k <= 3000; ++k) {
        run.SetLevelSample(static_cast<uint8_t>(k * 37));
        run.Frame(k * 1000 / 60);
    }
    const long before = AllocationsSoFar();
    for (; k <= 3600; ++k) {
        run.SetLevelSample(static_cast<uint8_t>(k * 37));
        run.Frame(k * 1000 / 60);
    }
    EXPECT_EQ(AllocationsSoFar() - before, 0);
    // A new start (settings read anew) allocates nothing either.
    const long beforeStart = AllocationsSoFar();
    run.Start(Settings{}, 2, k * 1000 / 60);
    run.Frame(k * 1000 / 60 + 16);
    EXPECT_EQ(AllocationsSoFar() - beforeStart, 0);
}

} // namespace
