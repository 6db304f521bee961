#pragma once

// FountainCanvas: what the frame step draws through.

#include "drawing/AdditivePass.h"
#include "drawing/ParticlePasses.h"
#include "drawing/TRect.h"

#include <cstdint>
#include <span>

// What the frame step draws through. The plug-in implements it over the window's drawing control,
// the renderer over a software surface, the tests with a recorder.
class FountainCanvas {
  public:
    virtual ~FountainCanvas() = default;
    // The passes in order, each drawn as if on its own. The frame step hands over many particles'
    // passes at a time: one call per pass would cost more than all of its own arithmetic.
    virtual void DrawPasses(std::span<const AdditivePass> passes) = 0;
    // The same as the particles' kept passes handed to DrawPasses in order; what the pool walk
    // calls. A canvas that draws particles in one piece overrides it.
    virtual void DrawParticles(std::span<const ParticlePasses> particles) {
        DrawParticlesAsPasses(particles,
                              [this](std::span<const AdditivePass> passes) { DrawPasses(passes); });
    }
    // Shows the drawing surface in the window.
    virtual void Present() = 0;
    // Fills the drawing surface with the device value 0.
    virtual void Clear() = 0;

    // A single pass.
    void DrawAdditive(const TRect& destRect, int32_t patternIndex, int32_t alpha) {
        const AdditivePass pass{destRect, patternIndex, alpha};
        DrawPasses(std::span<const AdditivePass>(&pass, 1));
    }
};
