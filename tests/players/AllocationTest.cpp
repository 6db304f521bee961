// The plug-in's frames allocate nothing once running: the frame step and the zoom of each picture
// into the widget's pixels, counted by every operator new of this program. The sprite sheet makes
// each size's pre-scaled block at its first use, so the count starts once every level has been
// seen. (Qt's own repaint requests are Qt's.)

#include "players/audacious/FountainRun.h"
#include "players/audacious/FountainWidget.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {
std::atomic<long> AllocationCount{0};

[[gnu::noinline]] void Release(void* memory) noexcept {
    std::free(memory);
}
} // namespace

void* operator new(std::size_t size) {
    ++AllocationCount;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* memory) noexcept {
    Release(memory);
}
void operator delete[](void* memory) noexcept {
    Release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    Release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    Release(memory);
}

namespace {

TEST(AudaciousAllocation, CountingWorks) {
    const long before = AllocationCount;
    auto probe = std::make_unique<int>(1);
    EXPECT_EQ(AllocationCount - before, 1);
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
    const long before = AllocationCount;
    for (; k <= 3600; ++k) {
        run.SetLevelSample(static_cast<uint8_t>(k * 37));
        run.Frame(k * 1000 / 60);
    }
    EXPECT_EQ(AllocationCount - before, 0);
    // A new start (settings read anew) allocates nothing either.
    const long beforeStart = AllocationCount;
    run.Start(Settings{}, 2, k * 1000 / 60);
    run.Frame(k * 1000 / 60 + 16);
    EXPECT_EQ(AllocationCount - beforeStart, 0);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
