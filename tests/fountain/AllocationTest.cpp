// The frame step must not allocate: this program counts every operator new while it runs.
#include "fountain/FrameStep.h"
#include "offscreen/SoftwareCanvas.h"
#include "tests/fountain/FountainDigest.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(FrameStepAllocation, CountingWorks) {
    const long before = AllocationsSoFar();
    auto probe = std::make_unique<int>(1);
    EXPECT_EQ(AllocationsSoFar() - before, 1);
}

TEST(FrameStepAllocation, NoFrameAllocatesAnything) {
    auto state = std::make_unique<FountainState>();
    Settings values;
    values.SpriteStyle = 3;
    RandomGenerator random;
    DigestCanvas canvas;
    uint32_t tick = 4294960000u; // crosses the counter's wrap
    StartFountain(*state, random, 31337, tick);

    const long before = AllocationsSoFar();
    for (int frame = 0; frame < 3000; ++frame) {
        tick += frame % 40;
        FrameStep(*state, values, random, tick, static_cast<uint8_t>(255 - frame % 256), canvas);
    }
    EXPECT_EQ(AllocationsSoFar() - before, 0);

    int live = 0;
    for (const TParticle& particle : state->Particles) {
        live += particle.Alive != 0;
    }
    EXPECT_GT(live, 100); // the frames did real work: launches, draws, retirements
}

// Drawn on the sheet as the renderer and the plug-in draw: the pre-scaled blocks are made at each
// size's first use, so the second of two identical runs allocates nothing at all.
TEST(FrameStepAllocation, DrawingAllocatesNothingOnceTheBlocksAreBuilt) {
    SoftwareCanvas canvas(PixelFormat::Xrgb8888);
    auto first = std::make_unique<FountainState>();
    auto second = std::make_unique<FountainState>();
    long allocations[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        FountainState& state = run == 0 ? *first : *second;
        Settings values;
        values.SpriteStyle = 3;
        RandomGenerator random;
        uint32_t tick = 1000;
        StartFountain(state, random, 4242, tick);
        const long before = AllocationsSoFar();
        for (int frame = 0; frame < 1500; ++frame) {
            tick += 17;
            FrameStep(state, values, random, tick, static_cast<uint8_t>(frame * 7), canvas);
        }
        allocations[run] = AllocationsSoFar() - before;
    }
    EXPECT_GT(allocations[0], 0); // the blocks
    EXPECT_EQ(allocations[1], 0);
}

} // namespace
