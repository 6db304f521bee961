#pragma once

// The particle pool: launching and moving particles, and the walk over all of them.

#include "fountain/FountainCanvas.h"
#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"

#include <cstdint>
#include <span>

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

// The walk in parts, for threads that each walk some of the pool at once: moving a particle and
// writing its record touch only its slot, and only the launches depend on the order, so they come
// after, in slot order. WalkPoolPart over parts that cover the pool, in any order or at once, and
// then LaunchIntoFreeSlots with the parts in slot order, leave the pool, SpawnBudget and the random
// generator as WalkPool does, hand the canvases the same records (each part's in its order), and
// their results add up to WalkPool's, where SpawnBudget is at most SpawnPerFrame (as the frame
// step sets it). A part's bounds are multiples of PartAlignment.
inline constexpr int32_t PartAlignment = 4;

// The first free slots a part met, in slot order: as many as SpawnBudget allowed when it began.
// A slot whose particle retires in the walk is not among them, as the walk does not launch into
// it either.
struct FreeSlots {
    int32_t Wanted = 0;
    int32_t Count = 0;
    int32_t Slots[SpawnPerFrame] = {};
};

// The slots [first, end): live ones drawn and updated as by WalkPool, free ones noted in `free`;
// reads SpawnBudget and changes nothing else outside the part. Returns the live particles of the
// part after it.
int32_t WalkPoolPart(FountainState& state, const Settings& settings, int32_t first, int32_t end,
                     FountainCanvas& canvas, FreeSlots& free);

// Launches into the noted slots, lowest first, while SpawnBudget lasts; returns the launches.
int32_t LaunchIntoFreeSlots(FountainState& state, const Settings& settings, RandomGenerator& random,
                            std::span<const FreeSlots> parts);
