#pragma once

// The launch colour's cycle: the first colours, the target and the glide toward it.

#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"

// The launch colour: CurrentColor glides channel by channel toward TargetColor, and a new target
// is picked once all three channels have arrived on rounded values.

// Six draws: red, green, blue of CurrentColor, then of TargetColor.
void PickFirstColors(FountainState& state, RandomGenerator& random);

// Three new target draws when every rounded channel of CurrentColor equals the target's.
void RepickTargetIfReached(FountainState& state, RandomGenerator& random);

// One step of ColorSpeed × FrameTime per channel toward the target.
void ApproachTargetColor(FountainState& state, const Settings& settings);
