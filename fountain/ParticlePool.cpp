#include "fountain/ParticlePool.h"

#include "fountain/ParticleDrawing.h"
#include "fountain/Round.h"

namespace {

constexpr double SurfaceWidth = 400;
constexpr double SurfaceHeight = 300;
constexpr double SmallestLaunchSize = 80;
constexpr double SmallestLiveSize = 50;

} // namespace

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

void UpdateParticle(TParticle& particle, double frameTime, const Settings& settings) {
    TParticle& p = particle;
    // The move uses the speeds from before this frame's gravity.
    p.X = p.X + p.VX * frameTime;
    p.Y = p.Y + p.VY * frameTime;
    p.VY = p.VY + settings.Gravity * frameTime;
    // Speeds turn only while pointing outward, and the position is never corrected, so a particle
    // may stay beyond an edge for a few frames while it turns back. The right and bottom edges
    // lie Size / 25 inside the surface.
    const double inset = p.Size / 25;
    if (p.X >= SurfaceWidth - inset && p.VX > 0) {
        p.VX = -p.VX / settings.BounceDivisor;
    }
    if (p.X <= 0 && p.VX < 0) {
        p.VX = -p.VX / settings.BounceDivisor;
    }
    if (p.Y >= SurfaceHeight - inset && p.VY > 0) {
        p.VY = -p.VY / settings.BounceDivisor;
    }
    if (p.Y <= 0 && p.VY < 0) {
        p.VY = -p.VY / settings.BounceDivisor;
    }
    p.Size = p.Size - settings.SizeDecay * frameTime;
    if (p.Size < SmallestLiveSize) {
        p.Alive = 0;
    }
}

void WalkPool(FountainState& state, const Settings& settings, RandomGenerator& random,
              FountainCanvas& canvas) {
    // No free list: the walk itself finds the free slots, so launches fill the lowest indices.
    for (TParticle& particle : state.Particles) {
        if (particle.Alive != 0) {
            DrawParticle(particle, canvas);
            UpdateParticle(particle, state.FrameTime, settings);
        } else if (state.SpawnBudget > 0) {
            LaunchParticle(particle, state, settings, random);
        }
    }
}
