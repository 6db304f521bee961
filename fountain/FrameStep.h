#pragma once

// The frame step: StartFountain and one animation frame.

#include "fountain/FountainCanvas.h"
#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"

#include <cstdint>

// The start of a run: seeds the generator, picks the first colours, records the start tick.
void StartFountain(FountainState& state, RandomGenerator& random, uint32_t seed, uint32_t tick);

// One animation frame. `tick` is the millisecond counter's reading; `levelSample` the music level
// byte, read only in the frames that sample it. Returns the live particles after the walk, counted
// by the walk itself.
int32_t FrameStep(FountainState& state, Settings& settings, RandomGenerator& random, uint32_t tick,
                  uint8_t levelSample, FountainCanvas& canvas);
