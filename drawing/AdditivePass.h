#pragma once

// AdditivePass: one pattern of the sprite sheet into a rectangle with a strength.

#include "drawing/TRect.h"

#include <cstdint>

// One additive pass: pattern `PatternIndex` of the sprite sheet into `DestRect` with the strength
// `Alpha`.
struct AdditivePass {
    TRect DestRect;
    int32_t PatternIndex;
    int32_t Alpha;
};
