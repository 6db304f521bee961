#pragma once

// ParticlePasses: one particle's red, green and blue passes as the walk hands them over.

#include "drawing/AdditivePass.h"
#include "drawing/TRect.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t PassesPerParticle = 3;

// Up to three passes into one square: pass k (0 red, 1 green, 2 blue) draws pattern Style × 3 + k
// (widened and saturated, so that an out-of-range Style cannot wrap into the sheet) with strength
// Alpha[k], where bit k of Kept is set. One record instead of three passes: the drawing finds the
// particle's blocks and strengths at once and adds them in one sweep over the square.
struct ParticlePasses {
    TRect DestRect;
    int32_t Style;
    int32_t Alpha[PassesPerParticle];
    uint32_t Kept;
};

// Pattern index of pass `pass`.
inline int32_t PassPattern(int32_t style, int32_t pass) {
    const int64_t index = int64_t{style} * 3 + pass;
    return index > INT32_MAX   ? INT32_MAX
           : index < INT32_MIN ? INT32_MIN
                               : static_cast<int32_t>(index);
}

// A particle of the one pass: PassPattern gives back the pattern index, whatever its value.
inline ParticlePasses ParticleOfOnePass(const AdditivePass& pass) {
    int32_t style = pass.PatternIndex / 3;
    int32_t k = pass.PatternIndex % 3;
    if (k < 0) {
        k += 3;
        --style;
    }
    ParticlePasses particle{pass.DestRect, style, {0, 0, 0}, 1u << k};
    particle.Alpha[k] = pass.Alpha;
    return particle;
}

// The kept passes in order, written from `out` on; returns how many.
inline size_t ExpandParticlePasses(const ParticlePasses& particle, AdditivePass* out) {
    size_t count = 0;
    for (int32_t k = 0; k < static_cast<int32_t>(PassesPerParticle); ++k) {
        if ((particle.Kept >> k) & 1) {
            out[count++] =
                AdditivePass{particle.DestRect, PassPattern(particle.Style, k), particle.Alpha[k]};
        }
    }
    return count;
}

// Hands `particles` to `drawPasses` (taking a span of AdditivePass) as passes, a few hundred at a
// time, for a drawing path that knows only passes.
template <class DrawPasses>
void DrawParticlesAsPasses(std::span<const ParticlePasses> particles, DrawPasses&& drawPasses) {
    constexpr size_t Chunk = 128;
    AdditivePass passes[Chunk * PassesPerParticle];
    for (size_t first = 0; first < particles.size(); first += Chunk) {
        const size_t end = first + Chunk < particles.size() ? first + Chunk : particles.size();
        size_t count = 0;
        for (size_t i = first; i < end; ++i) {
            count += ExpandParticlePasses(particles[i], passes + count);
        }
        if (count != 0) {
            drawPasses(std::span<const AdditivePass>(passes, count));
        }
    }
}
