// The particle pool: launching and moving particles, and the choice of the walk's level.

#include "fountain/ParticlePool.h"

#include "fountain/ParticleWalk.h"
#include "fountain/Round.h"
#include "processor/ProcessorFeatures.h"

#include <algorithm>

using namespace particle_walk;

void LaunchParticle(TParticle& particle, FountainState& state, const Settings& settings,
                    RandomGenerator& random) {
    particle.Alive = 1;
    particle.Size = state.LevelLatched;
    if (particle.Size < SmallestLaunchSize) {
        particle.Size = SmallestLaunchSize;
    }
    particle.X = SurfaceWidth / 2 - particle.Size / 50;
    particle.Y = SurfaceHeight - particle.Size / 25;
    particle.VX = (random.Random(31) - 15) / 10.0 + settings.Drift;
    particle.VY = (random.Random(41) - 20) / 10.0 - particle.Size / 25;
    particle.Red = RoundToInt32(state.CurrentColor.Red);
    particle.Green = RoundToInt32(state.CurrentColor.Green);
    particle.Blue = RoundToInt32(state.CurrentColor.Blue);
    particle.Style = settings.SpriteStyle == 3 ? random.Random(2) : settings.SpriteStyle;
    state.SpawnBudget = state.SpawnBudget - 1;
}

// The edge tests one after another, as the rule reads: the general path of the walk.
void particle_walk::TurnAtEdgesInSequence(TParticle& p, double inset, double bounceDivisor) {
    if (p.X >= SurfaceWidth - inset && p.VX > 0) {
        p.VX = -p.VX / bounceDivisor;
    }
    if (p.X <= 0 && p.VX < 0) {
        p.VX = -p.VX / bounceDivisor;
    }
    if (p.Y >= SurfaceHeight - inset && p.VY > 0) {
        p.VY = -p.VY / bounceDivisor;
    }
    if (p.Y <= 0 && p.VY < 0) {
        p.VY = -p.VY / bounceDivisor;
    }
}

void UpdateParticle(TParticle& particle, double frameTime, const Settings& settings) {
    UpdatePlain(particle, MotionOf(frameTime, settings));
}

namespace {

// The two enumerations name the same levels in the same order.
static_assert(static_cast<int>(WalkLevel::Neon) == static_cast<int>(SimdLevel::Neon) &&
              static_cast<int>(WalkLevel::Avx2) == static_cast<int>(SimdLevel::Avx2));

WalkLevel LevelFor(SimdLevel level) {
    return static_cast<WalkLevel>(level);
}

WalkLevel& LevelInUse() {
    static WalkLevel level = LevelFor(ChosenSimdLevel());
    return level;
}

} // namespace

WalkLevel SupportedWalkLevel() {
    return LevelFor(ProcessorSimdLevel());
}

WalkLevel SetWalkLevel(WalkLevel level) {
    const auto asked = static_cast<SimdLevel>(level);
    if (!SimdLevelRuns(asked, ProcessorSimdLevel())) {
        const WalkLevel supported = SupportedWalkLevel();
        const bool sameFamily = (level == WalkLevel::Neon) == (supported == WalkLevel::Neon);
        level = sameFamily ? std::min(level, supported) : WalkLevel::Plain;
    }
    LevelInUse() = level;
    return LevelInUse();
}

WalkLevel CurrentWalkLevel() {
    return LevelInUse();
}

int32_t WalkPool(FountainState& state, const Settings& settings, RandomGenerator& random,
                 FountainCanvas& canvas) {
    ParticlePasses records[ParticleBatchSize];
    const WalkContext walk{state,  settings, random,
                           canvas, records,  MotionOf(state.FrameTime, settings)};
    switch (LevelInUse()) {
    case WalkLevel::Avx2:
        return WalkPoolAvx2(walk);
    case WalkLevel::Sse2:
        return WalkPoolSse2(walk);
    case WalkLevel::Neon:
        return WalkPoolNeon(walk);
    default:
        return WalkPoolPlain(walk);
    }
}
