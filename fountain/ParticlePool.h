#pragma once

// The particle pool: launching and moving particles, and the walk's level.

#include "fountain/FountainCanvas.h"
#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"

#include <cstdint>

// Sets every field of a new particle at the bottom centre, sized by LevelLatched and coloured by
// CurrentColor; draws VX, VY and, for SpriteStyle 3, the style; spends one of SpawnBudget.
void LaunchParticle(TParticle& particle, FountainState& state, const Settings& settings,
                    RandomGenerator& random);

// Moves a live particle by one FrameTime, bounces it off the edges, shrinks it, retires it below
// Size 50.
void UpdateParticle(TParticle& particle, double frameTime, const Settings& settings);

// How the pool walk runs: one particle at a time in plain C++ or with SSE2, four at a time with
// AVX2 where the processor has it, or one at a time with NEON on 64-bit ARM. All give the same
// results to the bit; the default is the level ChosenSimdLevel gives (the processor's best unless
// GLOWMOTE_SIMD lowers it).
enum class WalkLevel : uint8_t { Plain, Sse2, Avx2, Neon };
WalkLevel SupportedWalkLevel();
// Forces a level (clamped to the supported one, or plain for the other family's); returns the
// level now in use.
WalkLevel SetWalkLevel(WalkLevel level);
WalkLevel CurrentWalkLevel();

// Every slot in index order: a live one is drawn and then updated; a free one is launched into
// while SpawnBudget lasts. Returns the live particles after the walk.
int32_t WalkPool(FountainState& state, const Settings& settings, RandomGenerator& random,
                 FountainCanvas& canvas);
