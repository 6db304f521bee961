// The four-at-a-time walk against the one-at-a-time one over a crafted pool: every case at each
// place in a group of four, among ordinary particles with distinct numbers, so that a mix-up of
// lanes or a group that should have fallen back to single particles shows in the passes or the
// state.
#include "fountain/ParticlePool.h"
#include "tests/fountain/RecordingCanvas.h"
#include "tests/support/InstructionSetLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double FrameTime = 0.5;

TParticle Particle(double x, double y, double vx, double vy, double size, int32_t red = 90,
                   int32_t green = 160, int32_t blue = 230, int32_t style = 1) {
    return TParticle{x, y, vx, vy, size, red, green, blue, style, 1};
}

// Distinct numbers in every field, none near an edge or a guard.
TParticle Ordinary(int index) {
    return Particle(20 + (index * 37) % 340, 30 + (index * 53) % 220, ((index % 7) - 3) * 0.43,
                    ((index % 5) - 2) * 0.61, 60 + (index * 29) % 190, (index * 41) % 256,
                    (index * 67) % 256, (index * 97) % 256, index % 3);
}

TParticle Free() {
    TParticle particle = Ordinary(5);
    particle.Alive = 0;
    return particle;
}

const TParticle Cases[] = {
    // Beyond both edges at once (wider than the surface): the edge tests in sequence.
    Particle(-5, 100, 1, 0, 12000),
    Particle(100, -3, 0, 0.5, 9000),
    // Exactly on an edge after the move, and speeds of exactly zero.
    Particle(395.5, 100, 1, 0, 100), // X reaches 400 - Size / 25
    Particle(100, 295.5, 0, 1, 100), // Y reaches 300 - Size / 25
    Particle(0.5, 100, -1, 0, 100),  // X reaches 0
    Particle(-1, 100, 0, 0, 100),    // at the near edge, standing still
    Particle(-1, 100, -0.0, -0.1, 100),
    Particle(100, -1, 0, -0.1, 100), // gravity brings VY to exactly 0
    // Retiring, and just not.
    Particle(100, 100, 1, 1, 50.74), // 50.74 - 0.75 < 50
    Particle(100, 100, 1, 1, 50.75), // exactly 50
    // Channels of 0 or below.
    Particle(100, 100, 1, 1, 100, 0, 0, 0),
    Particle(100, 100, 1, 1, 100, 0, 5, 0),
    Particle(100, 100, 1, 1, 100, -1, 0, 7),
    Particle(100, 100, 1, 1, 100, 3, -2, 0),
    // The drawing guards: each bound and just inside it.
    Particle(1e9, 100, 1, 1, 100),
    Particle(std::nextafter(1e9, 0), 100, 1, 1, 100),
    Particle(100, -1e9, 1, 1, 100),
    Particle(100, 100, 1, 1, 1048576),
    Particle(100, 100, 1, 1, std::nextafter(1048576.0, 0)),
    Particle(100, 100, 1, 1, -300),
    Particle(100, 100, 1, 1, 100, 1 << 18),
    Particle(100, 100, 1, 1, 100, 7, -(1 << 18)),
    Particle(100, 100, 1, 1, 100, 7, 7, (1 << 18) - 1),
    Particle(100, 100, 1, 1, 100, 7, 7, 7, (1 << 18) - 1),
    Particle(100, 100, 1, 1, 100, 7, 7, 7, INT32_MAX),
    Particle(100, 100, 1, 1, 100, 7, 7, 7, -5),
    Particle(std::nan(""), 100, 1, 1, 100),
    Particle(100, 100, 1, 1, std::nan("")),
    Particle(100, 100, std::nan(""), 1, 100),
    Particle(Infinity, 100, 1, 1, 100),
    Particle(100, 100, 1, -Infinity, 100),
    Particle(100, 100, 1, 1, Infinity),
    Free(),
};

struct Walked {
    std::unique_ptr<FountainState> State = std::make_unique<FountainState>();
    RandomGenerator Random;
    RecordingCanvas Canvas;
};

// Each level above the plain one against it.
class WalkLevels : public testing::TestWithParam<SimdLevel> {};

TEST_P(WalkLevels, AgreeOnEdgesGuardsRetirementsAndFreeSlots) {
    if (!UseLevel(GetParam())) {
        GTEST_SKIP() << "this processor lacks the level";
    }
    // A free group to launch into, each case at each place of a group, then ordinary groups and
    // free slots to the end.
    std::vector<TParticle> pool(4, Free());
    int ordinary = 0;
    for (const TParticle& special : Cases) {
        for (int place = 0; place < 4; ++place) {
            for (int slot = 0; slot < 4; ++slot) {
                pool.push_back(slot == place ? special : Ordinary(ordinary++));
            }
        }
    }
    while (pool.size() < static_cast<size_t>(ParticleCount)) {
        pool.push_back(pool.size() % 23 == 0 ? Free() : Ordinary(ordinary++));
    }

    Settings values;
    values.BounceDivisor = 1.4;
    values.Gravity = 0.2;
    values.SizeDecay = 1.5;
    Walked single;
    Walked grouped;
    for (Walked* walked : {&single, &grouped}) {
        std::memcpy(walked->State->Particles, pool.data(), sizeof walked->State->Particles);
        walked->State->FrameTime = FrameTime;
        walked->State->LevelLatched = 200;
        walked->State->SpawnBudget = SpawnPerFrame;
        walked->Random.Seed(99);
    }
    UseInstructionSet(SimdLevel::Plain);
    WalkPool(*single.State, values, single.Random, single.Canvas);
    UseInstructionSet(GetParam());
    WalkPool(*grouped.State, values, grouped.Random, grouped.Canvas);
    UseChosenLevel();

    ASSERT_EQ(single.Canvas.Draws.size(), grouped.Canvas.Draws.size());
    for (size_t call = 0; call < single.Canvas.Draws.size(); ++call) {
        const AdditivePass& a = single.Canvas.Draws[call];
        const AdditivePass& b = grouped.Canvas.Draws[call];
        ASSERT_TRUE(a.DestRect == b.DestRect && a.PatternIndex == b.PatternIndex &&
                    a.Alpha == b.Alpha)
            << "pass " << call;
    }
    for (int slot = 0; slot < ParticleCount; ++slot) {
        // Bit for bit, so that the sign of a zero or a NaN counts too.
        ASSERT_EQ(std::memcmp(&single.State->Particles[slot], &grouped.State->Particles[slot],
                              sizeof(TParticle)),
                  0)
            << "slot " << slot << " (case " << (slot - 4) / 16 << ")";
    }
    EXPECT_EQ(single.State->SpawnBudget, grouped.State->SpawnBudget);
    EXPECT_EQ(single.Random.State, grouped.Random.State);
}

INSTANTIATE_TEST_SUITE_P(Levels, WalkLevels, testing::ValuesIn(ListedLevels(false)), LevelTestName);

} // namespace
