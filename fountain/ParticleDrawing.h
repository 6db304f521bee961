#pragma once

// Particle drawing: a particle's destination rectangle and its additive passes.

#include "drawing/ParticlePasses.h"
#include "drawing/TRect.h"
#include "fountain/FountainCanvas.h"
#include "fountain/FountainState.h"
#include "fountain/Round.h"
#include "processor/ProcessorFeatures.h"

#include <cstddef>
#if defined(GLOWMOTE_SSE2)
#include <emmintrin.h>
#endif

// Defined here, inline, because the pool walk calls it for every live particle of every frame. A
// particle's passes are written as one record; the walk hands many particles' records to the
// canvas at once.

namespace particle_drawing {

// Widened, so that the sum of two saturated coordinates cannot overflow.
inline int32_t OffsetBy(int32_t origin, int32_t width) {
    return SaturateToInt32(int64_t{origin} + width);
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
// strength Size / 255 × channel, written into `record`. Returns whether any is kept.
inline bool WriteParticlePassesGuarded(const TParticle& particle, ParticlePasses& record) {
    // A particle whose numbers went NaN has no place on the surface.
    if (particle.X != particle.X || particle.Y != particle.Y || particle.Size != particle.Size) {
        record.Kept = 0;
        return false;
    }
    record.DestRect = ParticleDestRect(particle);
    record.Style = particle.Style;
    const double sizeShare = particle.Size / 255;
    const int32_t channels[PassesPerParticle] = {particle.Red, particle.Green, particle.Blue};
    uint32_t kept = 0;
    for (size_t k = 0; k < PassesPerParticle; ++k) {
        record.Alpha[k] = 0;
        if (channels[k] > 0) {
            record.Alpha[k] = RoundToInt32(sizeShare * channels[k]);
            kept |= 1u << k;
        }
    }
    record.Kept = kept;
    return kept != 0;
}

namespace particle_drawing {

// Within these bounds no guard of WriteParticlePassesGuarded can act: positions and widths round
// into range and their sums cannot saturate, strengths stay below 2^38 / 255, and style × 3 + 2
// fits.
constexpr double InRangePositionBound = 1e9;
constexpr double InRangeSizeBound = 1048576;     // 2^20
constexpr int32_t InRangeIntegerBound = 1 << 18; // channels and style

// -2^18 < v < 2^18 as one signed comparison: v + 2^18 - 1 lies in [0, 2^19 - 2] unsigned, and
// adding 2^31 turns that unsigned test into a signed one.
constexpr int32_t InRangeIntegerBias =
    static_cast<int32_t>(0x80000000u + (InRangeIntegerBound - 1));
constexpr int32_t InRangeIntegerLimit =
    static_cast<int32_t>(0x80000000u + (2 * InRangeIntegerBound - 1));

} // namespace particle_drawing

#if defined(GLOWMOTE_SSE2)

namespace particle_drawing {

// Keeps the compiler from knowing a vector's value, so that it cannot fold it back into a constant.
template <typename Vector> [[gnu::always_inline]] inline void HideValue(Vector& value) {
#if defined(__x86_64__) || defined(__i386__)
    asm("" : "+x"(value));
#else
    (void)value;
#endif
}

// One register each, so that it also works where there are few.
template <typename... Vectors> [[gnu::always_inline]] inline void HideValues(Vectors&... values) {
    (HideValue(values), ...);
}

// The vector constants of the in-range path. The compiler would build each of them afresh for every
// particle (a load and a shuffle); made once per walk and hidden from its constant folding, they
// stay in registers or are read as operands.
struct InRangeConstants {
    __m128d SignBits;
    __m128d PositionBounds;
    __m128d SizeBounds;
    __m128d WidthShareDivisors; // Size / 12 and Size / 255
    __m128d RoundingShift;
    __m128i IntegerBias;
    __m128i IntegerLimit;

    static InRangeConstants Make() {
        InRangeConstants constants{_mm_set1_pd(-0.0),
                                   _mm_set1_pd(InRangePositionBound),
                                   _mm_set1_pd(InRangeSizeBound),
                                   _mm_set_pd(255, 12),
                                   _mm_set1_pd(::RoundingShift),
                                   _mm_set1_epi32(InRangeIntegerBias),
                                   _mm_set1_epi32(InRangeIntegerLimit)};
        HideValues(constants.SignBits, constants.PositionBounds, constants.SizeBounds,
                   constants.WidthShareDivisors, constants.RoundingShift, constants.IntegerBias,
                   constants.IntegerLimit);
        return constants;
    }
};

// Round's addition and subtraction of the shift, on two lanes; the values must be in range.
inline __m128i RoundInRange(__m128d value, const InRangeConstants& k) {
    return _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(value, k.RoundingShift), k.RoundingShift));
}

static_assert(offsetof(ParticlePasses, DestRect) == 0 && sizeof(TRect) == 16 &&
              offsetof(ParticlePasses, Style) == 16 && offsetof(ParticlePasses, Alpha) == 20 &&
              offsetof(ParticlePasses, Kept) == 32);

// The channels above 0 (bit 0 red, bit 1 green, bit 2 blue) of Red, Green, Blue (and Style).
inline uint32_t KeptChannels(__m128i integers) {
    return static_cast<uint32_t>(
               _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(integers, _mm_setzero_si128())))) &
           7;
}

// A record from its rectangle, {Style, red, green and blue strength} and kept channels. Every
// strength is written, kept or not: which channels are above 0 follows the colour cycle, not a
// pattern a branch predictor could learn.
inline void WriteInRangeRecord(ParticlePasses& record, __m128i destRect, __m128i styleStrengths,
                               uint32_t kept) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&record.DestRect), destRect);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&record.Style), styleStrengths);
    record.Kept = kept;
}

// WriteParticlePassesGuarded's record, for a particle none of whose numbers comes near a guard
// (nearly every one): the guards cost more than the drawing, so they are tested at once, on all
// lanes. Returns false, having written nothing, for any other particle.
inline bool WriteInRangeParticlePasses(const TParticle& particle, ParticlePasses& record,
                                       const InRangeConstants& k) {
    static_assert(offsetof(TParticle, Y) == offsetof(TParticle, X) + sizeof(double) &&
                  offsetof(TParticle, Green) == offsetof(TParticle, Red) + 4 &&
                  offsetof(TParticle, Blue) == offsetof(TParticle, Red) + 8 &&
                  offsetof(TParticle, Style) == offsetof(TParticle, Red) + 12);
    const __m128d position = _mm_loadu_pd(&particle.X);
    const __m128d size = _mm_set1_pd(particle.Size);
    // Red, Green, Blue, Style.
    const __m128i integers = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&particle.Red));
    // Magnitudes against the bounds (false for NaN), integers against theirs.
    const __m128d inRangeNumbers =
        _mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(k.SignBits, position), k.PositionBounds),
                   _mm_cmplt_pd(_mm_andnot_pd(k.SignBits, size), k.SizeBounds));
    const __m128i inRangeIntegers =
        _mm_cmplt_epi32(_mm_add_epi32(integers, k.IntegerBias), k.IntegerLimit);
    const __m128i inRange = _mm_and_si128(_mm_castpd_si128(inRangeNumbers), inRangeIntegers);
    if (_mm_movemask_ps(_mm_castsi128_ps(inRange)) != 15) [[unlikely]] {
        return false;
    }
    const __m128d widthShare = _mm_div_pd(size, k.WidthShareDivisors);
    const __m128d sizeShare = _mm_unpackhi_pd(widthShare, widthShare);
    const __m128d redGreen = _mm_mul_pd(sizeShare, _mm_cvtepi32_pd(integers));
    const __m128d blueShare =
        _mm_mul_pd(sizeShare, _mm_cvtepi32_pd(_mm_shuffle_epi32(integers, 0xAA)));
    const __m128i corner = RoundInRange(position, k);
    const __m128i redGreenStrength = RoundInRange(redGreen, k);
    const __m128i widthBlueStrength = RoundInRange(_mm_move_sd(blueShare, widthShare), k);
    const __m128i width = _mm_shuffle_epi32(widthBlueStrength, 0);
    const __m128i destRect = _mm_unpacklo_epi64(corner, _mm_add_epi32(corner, width));
    // {red, green, blue, ?} shifted up one lane, under Style.
    const __m128i strengths =
        _mm_unpacklo_epi64(redGreenStrength, _mm_shuffle_epi32(widthBlueStrength, 1));
    const __m128i styleStrengths =
        _mm_or_si128(_mm_slli_si128(strengths, 4), _mm_cvtsi32_si128(particle.Style));
    WriteInRangeRecord(record, destRect, styleStrengths, KeptChannels(integers));
    return true;
}

} // namespace particle_drawing

// Returns whether any pass of `record` is kept.
inline bool WriteParticlePasses(const TParticle& particle, ParticlePasses& record,
                                const particle_drawing::InRangeConstants& constants =
                                    particle_drawing::InRangeConstants::Make()) {
    if (!particle_drawing::WriteInRangeParticlePasses(particle, record, constants)) [[unlikely]] {
        return WriteParticlePassesGuarded(particle, record);
    }
    return record.Kept != 0;
}

#else

namespace particle_drawing {

// Nothing to make once per walk where the passes are written in plain C++.
struct InRangeConstants {
    static InRangeConstants Make() { return {}; }
};

} // namespace particle_drawing

// Returns whether any pass of `record` is kept.
inline bool WriteParticlePasses(const TParticle& particle, ParticlePasses& record,
                                const particle_drawing::InRangeConstants& = {}) {
    return WriteParticlePassesGuarded(particle, record);
}

#endif

// One particle straight onto a canvas.
inline void DrawParticle(const TParticle& particle, FountainCanvas& canvas) {
    ParticlePasses record;
    canvas.DrawParticles(
        std::span<const ParticlePasses>(&record, WriteParticlePasses(particle, record)));
}

inline void DrawParticleGuarded(const TParticle& particle, FountainCanvas& canvas) {
    ParticlePasses record;
    canvas.DrawParticles(
        std::span<const ParticlePasses>(&record, WriteParticlePassesGuarded(particle, record)));
}
