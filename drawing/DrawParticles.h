#pragma once

// DrawParticles: whole particles (their red, green and blue passes) from pre-scaled blocks.

#include "drawing/ParticlePasses.h"
#include "drawing/ScaledPatterns.h"
#include "drawing/SurfaceView.h"
#include "drawing/TRect.h"

#include <cstdint>
#include <span>

// Particles onto `dest` in order, both surfaces locked, each pixel exactly as DrawAdditivePasses
// draws the particles' kept passes: the destination's kernel is taken once for the batch, a
// particle's blocks and strengths once for the particle, and its passes added in one sweep over
// the square. Blocks are made as needed.
void DrawParticlePasses(const SurfaceView& dest, const SurfaceView& source,
                        std::span<const TRect> patterns, ScaledPatterns& scaled,
                        std::span<const ParticlePasses> particles, bool transparent,
                        uint32_t colorKey);

// Whether DrawParticleRows can draw onto `dest` (see CanBlendRows).
bool CanDrawParticleRows(const SurfaceView& dest);

// What DrawParticleRows draws from: the patterns' surface (locked, or memory that stays put), the
// patterns, and their blocks, prepared for these patterns and key.
struct ParticleRowSource {
    SurfaceView Source;
    std::span<const TRect> Patterns;
    const ScaledPatterns* Scaled = nullptr;
    bool Transparent = false;
    uint32_t ColorKey = 0;
};

// DrawParticlePasses in the rows [rowBegin, rowEnd) of `dest` only, from the blocks made already
// (a pass whose block is missing takes the general path). It only reads everything but those rows
// of `dest`: threads may draw the same particles into disjoint rows at once, and each pixel gets
// its passes in order, as from one thread. Draws nothing where CanDrawParticleRows is false.
void DrawParticleRows(const SurfaceView& dest, const ParticleRowSource& source,
                      std::span<const ParticlePasses> particles, int32_t rowBegin, int32_t rowEnd);
