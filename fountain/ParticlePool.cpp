// The particle pool: launching and moving particles, and the walk over all of them.

#include "fountain/ParticlePool.h"

#include "fountain/InstructionSet.h"
#include "fountain/ParticleWalk.h"
#include "fountain/Round.h"

#include <algorithm>

using namespace particle_walk;

// Does not test SpawnBudget itself: WalkSlot and LaunchIntoFreeSlots check that it is above 0
// before each call.
void LaunchParticle(TParticle& particle, FountainState& state, const Settings& settings,
                    RandomGenerator& random) {
    particle.Alive = 1;
    particle.Size = state.LevelLatched;
    if (particle.Size < SmallestLaunchSize) {
        particle.Size = SmallestLaunchSize;
    }
    // The corner starts exactly on the bottom edge of the turn tests: at Size 100 it is (200 - 2,
    // 300 - 4) = (198, 296).
    particle.X = SurfaceWidth / 2 - particle.Size / 50;
    particle.Y = SurfaceHeight - particle.Size / 25;
    // The draws must stay in this order, VX, VY, then style, or the same generator state would
    // give different particles.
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
    // Each test sees the speed the one before it left. With an inset of 400 or more, X can lie
    // beyond both edges: VX 4 with divisor 2 becomes -2 here and 1 at the next test.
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

int32_t WalkPool(FountainState& state, const Settings& settings, RandomGenerator& random,
                 FountainCanvas& canvas) {
    ParticlePasses records[ParticleBatchSize];
    // First, End and Free keep their defaults, which stand for the whole pool.
    const WalkContext walk{state,  settings, &random,
                           canvas, records,  MotionOf(state.FrameTime, settings)};
    return InstructionSetInUse().WalkPool(walk);
}

int32_t WalkPoolPart(FountainState& state, const Settings& settings, int32_t first, int32_t end,
                     FountainCanvas& canvas, FreeSlots& free) {
    ParticlePasses records[ParticleBatchSize];
    free.Count = 0;
    // Slots holds SpawnPerFrame entries, so the clamp keeps the noting within the array; a
    // negative budget notes nothing.
    free.Wanted = std::clamp(state.SpawnBudget, 0, SpawnPerFrame);
    // The generator is null because a part only notes free slots and never launches.
    const WalkContext walk{state,
                           settings,
                           nullptr,
                           canvas,
                           records,
                           MotionOf(state.FrameTime, settings),
                           static_cast<size_t>(first),
                           static_cast<size_t>(end),
                           &free};
    return InstructionSetInUse().WalkPoolPart(walk);
}

int32_t LaunchIntoFreeSlots(FountainState& state, const Settings& settings, RandomGenerator& random,
                            std::span<const FreeSlots> parts) {
    int32_t launched = 0;
    for (const FreeSlots& part : parts) {
        // Each part may have noted slots for the whole budget, so it is tested again here: with 3
        // left and two parts of 3 slots, the first takes all and the second none.
        for (int32_t k = 0; k < part.Count && state.SpawnBudget > 0; ++k) {
            LaunchParticle(state.Particles[part.Slots[k]], state, settings, random);
            ++launched;
        }
    }
    return launched;
}
