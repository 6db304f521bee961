#pragma once

#include "drawing/TRect.h"

#include <cstdint>

// What the frame step draws through. The plug-in implements it over the window's drawing control,
// the renderer over a software surface, the tests with a recorder.
class FountainCanvas {
  public:
    virtual ~FountainCanvas() = default;
    // One additive pass of pattern `patternIndex` of the sprite sheet into `destRect`.
    virtual void DrawAdditive(const TRect& destRect, int32_t patternIndex, int32_t alpha) = 0;
    // Shows the drawing surface in the window.
    virtual void Present() = 0;
    // Fills the drawing surface with the device value 0.
    virtual void Clear() = 0;
};
