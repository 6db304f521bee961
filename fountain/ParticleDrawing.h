#pragma once

#include "drawing/TRect.h"
#include "fountain/FountainCanvas.h"
#include "fountain/FountainState.h"
#include "fountain/Round.h"

// Defined here, inline, because the pool walk calls it for every live particle of every frame.

namespace particle_drawing {

// Widened, so that the sum of two saturated coordinates cannot overflow.
inline int32_t OffsetBy(int32_t origin, int32_t width) {
    return SaturateToInt32(int64_t{origin} + width);
}

inline void DrawPass(const TRect& destRect, int32_t style, double sizeShare, int32_t channel,
                     int32_t pass, FountainCanvas& canvas) {
    if (channel <= 0) {
        return;
    }
    // Widened, so that a Style from an out-of-range SpriteStyle cannot wrap into the sheet.
    const int32_t patternIndex = SaturateToInt32(int64_t{style} * 3 + pass);
    canvas.DrawAdditive(destRect, patternIndex, RoundToInt32(sizeShare * channel));
}

} // namespace particle_drawing

// The square a particle is drawn into: its top-left corner at the rounded position, Size / 12
// pixels wide. Left, Top and the width are each rounded and saturated to the 32-bit range, and
// Right and Bottom are the saturated sums, so a particle that has run off to a huge or infinite
// position stays far off the surface instead of wrapping back onto it.
inline TRect ParticleDestRect(const TParticle& particle) {
    const int32_t left = RoundToInt32(particle.X);
    const int32_t top = RoundToInt32(particle.Y);
    const int32_t width = RoundToInt32(particle.Size / 12);
    return TRect{left, top, particle_drawing::OffsetBy(left, width),
                 particle_drawing::OffsetBy(top, width)};
}

// Up to three additive passes, red, green and blue, each only for a channel above 0, with the
// strength Size / 255 × channel.
inline void DrawParticle(const TParticle& particle, FountainCanvas& canvas) {
    // A particle whose numbers went NaN has no place on the surface.
    if (particle.X != particle.X || particle.Y != particle.Y || particle.Size != particle.Size) {
        return;
    }
    const TRect destRect = ParticleDestRect(particle);
    const double sizeShare = particle.Size / 255;
    particle_drawing::DrawPass(destRect, particle.Style, sizeShare, particle.Red, 0, canvas);
    particle_drawing::DrawPass(destRect, particle.Style, sizeShare, particle.Green, 1, canvas);
    particle_drawing::DrawPass(destRect, particle.Style, sizeShare, particle.Blue, 2, canvas);
}
