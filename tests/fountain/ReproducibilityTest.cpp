// A seeded run with fixed ticks and level samples must end in the same state, and make the same
// draw calls, in every build: the native one and the i686 one under Wine check the same constant,
// at every level the processor can run.
#include "fountain/FrameStep.h"
#include "fountain/ParticlePool.h"
#include "tests/fountain/FountainDigest.h"
#include "tests/support/InstructionSetLevels.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

constexpr uint64_t ExpectedDigest = 0xCC7B7FBBB29B7559ull;

uint64_t SeededRunDigest() {
    auto state = std::make_unique<FountainState>();
    Settings values;
    values.SpriteStyle = 3;
    values.ColorSpeed = 1.5; // lets channels stall and overshoot now and then
    RandomGenerator random;
    DigestCanvas canvas;
    uint32_t tick = 4294900000u; // the counter wraps some 67 seconds in
    StartFountain(*state, random, 0x2468ACE0u, tick);

    for (uint32_t frame = 0; frame < 10000; ++frame) {
        tick += frame % 997 == 996 ? 2000 : frame * 7919 % 41;
        const auto level = static_cast<uint8_t>((frame * frame * 31 + frame * 17) >> 3);
        FrameStep(*state, values, random, tick, level, canvas);
    }

    Digest combined;
    combined.Add(FountainDigest(*state, values, random));
    combined.Add(canvas.Calls.Value());
    return combined.Value();
}

TEST(SeededRun, TenThousandFramesGiveTheSameDigestEverywhere) {
    for (const SimdLevel level : ListedLevels(true)) {
        if (!UseLevel(level)) {
            std::printf("level %s: not supported here\n", SimdLevelName(level));
            continue;
        }
        const uint64_t digest = SeededRunDigest();
        std::printf("level %s: seeded run digest 0x%016" PRIX64 "\n", SimdLevelName(level), digest);
        EXPECT_EQ(digest, ExpectedDigest) << "level " << SimdLevelName(level);
    }
    UseChosenLevel();
}

} // namespace
