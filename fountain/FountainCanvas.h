#pragma once

// FountainCanvas: what the frame step draws through.

#include "drawing/AdditivePass.h"
#include "drawing/ParticlePasses.h"
#include "drawing/TRect.h"

#include <cstddef>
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
    // Where the walk may write up to `room` records in place, or null (the default) for the walk
    // to hand them over through DrawParticles. A canvas that keeps a frame's records uses its own
    // list, so that they are not copied: TakeRecords(count) then takes the first `count` written
    // there (at most `room`) as DrawParticles would, and the rest of the room stays unused.
    virtual ParticlePasses* RecordRoom(size_t room) {
        static_cast<void>(room);
        return nullptr;
    }
    virtual void TakeRecords(size_t count) { static_cast<void>(count); }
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
