#pragma once

// The particle pool: launching and moving particles, and the walk over all of them.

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

// Every slot in index order: a live one is drawn and then updated; a free one is launched into
// while SpawnBudget lasts, with the walk of the instruction set in use (InstructionSetInUse).
// Returns the live particles after the walk.
int32_t WalkPool(FountainState& state, const Settings& settings, RandomGenerator& random,
                 FountainCanvas& canvas);
