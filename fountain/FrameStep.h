#pragma once

// The frame step: StartFountain and one animation frame.

#include "fountain/FountainCanvas.h"
#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"

#include <cstdint>

// The start of a run: seeds the generator, picks the first colours, records the start tick.
void StartFountain(FountainState& state, RandomGenerator& random, uint32_t seed, uint32_t tick);

// What walks the pool in a frame step: the same as WalkPool(state, settings, random, canvas), to
// every slot, record and draw of the random generator, but free to share the work among threads.
class PoolWalker {
  public:
    virtual ~PoolWalker() = default;
    virtual int32_t WalkPool(FountainState& state, const Settings& settings,
                             RandomGenerator& random, FountainCanvas& canvas) = 0;
};

// One animation frame. `tick` is the millisecond counter's reading; `levelSample` the music level
// byte, read only in the frames that sample it. Returns the live particles after the walk, counted
// by the walk itself. With `walker`, it walks the pool (else WalkPool on this thread).
int32_t FrameStep(FountainState& state, Settings& settings, RandomGenerator& random, uint32_t tick,
                  uint8_t levelSample, FountainCanvas& canvas, PoolWalker* walker = nullptr);
