#pragma once

#include "drawing/TRect.h"
#include "fountain/FountainCanvas.h"
#include "fountain/FountainState.h"
#include "fountain/Round.h"

#include <emmintrin.h>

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
inline void DrawParticleGuarded(const TParticle& particle, FountainCanvas& canvas) {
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

namespace particle_drawing {

// Within these bounds no guard of DrawParticleGuarded can act: positions and widths round into
// range and their sums cannot saturate, strengths below 2^38 / 255, and style × 3 + 2 fits.
constexpr double PlainPositionBound = 1e9;
constexpr double PlainSizeBound = 1048576;     // 2^20
constexpr int32_t PlainIntegerBound = 1 << 18; // channels and style

constexpr double RoundingShift = 6755399441055744.0; // 1.5 × 2^52, as in Round

// The constants in vector form, so that they are read as operands rather than built each time.
alignas(16) inline constexpr double RoundingShifts[2] = {RoundingShift, RoundingShift};
alignas(16) inline constexpr double SignBits[2] = {-0.0, -0.0};
alignas(16) inline constexpr double PlainPositionBounds[2] = {PlainPositionBound,
                                                              PlainPositionBound};
alignas(16) inline constexpr double PlainSizeBounds[2] = {PlainSizeBound, PlainSizeBound};
alignas(16) inline constexpr double WidthShareDivisors[2] = {12, 255};
alignas(16) inline constexpr int32_t PlainIntegerBounds[2][4] = {
    {-PlainIntegerBound, -PlainIntegerBound, -PlainIntegerBound, -PlainIntegerBound},
    {PlainIntegerBound, PlainIntegerBound, PlainIntegerBound, PlainIntegerBound}};

// Round's addition and subtraction of the shift, on two lanes; the values must be in range.
inline __m128i RoundInRange(__m128d value) {
    const __m128d shift = _mm_load_pd(RoundingShifts);
    return _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(value, shift), shift));
}

// DrawParticleGuarded's calls, for a particle none of whose numbers comes near a guard (nearly
// every one): the guards cost more than the drawing, so they are tested at once, on all lanes.
// Returns false, having drawn nothing, for any other particle.
inline bool DrawPlainParticle(const TParticle& particle, FountainCanvas& canvas) {
    const int32_t red = particle.Red;
    const int32_t green = particle.Green;
    const int32_t blue = particle.Blue;
    const int32_t style = particle.Style;
    const __m128d position = _mm_set_pd(particle.Y, particle.X);
    const __m128d size = _mm_set1_pd(particle.Size);
    const __m128i integers = _mm_set_epi32(style, blue, green, red);
    // Magnitudes against the bounds; false for NaN.
    const __m128d signBits = _mm_load_pd(SignBits);
    const __m128d plainNumbers = _mm_and_pd(
        _mm_cmplt_pd(_mm_andnot_pd(signBits, position), _mm_load_pd(PlainPositionBounds)),
        _mm_cmplt_pd(_mm_andnot_pd(signBits, size), _mm_load_pd(PlainSizeBounds)));
    const __m128i plainIntegers = _mm_and_si128(
        _mm_cmpgt_epi32(integers,
                        _mm_load_si128(reinterpret_cast<const __m128i*>(PlainIntegerBounds[0]))),
        _mm_cmplt_epi32(integers,
                        _mm_load_si128(reinterpret_cast<const __m128i*>(PlainIntegerBounds[1]))));
    const __m128i plain = _mm_and_si128(_mm_castpd_si128(plainNumbers), plainIntegers);
    if (_mm_movemask_ps(_mm_castsi128_ps(plain)) != 15) [[unlikely]] {
        return false;
    }
    // Size / 12 and Size / 255 in one division.
    const __m128d widthShare = _mm_div_pd(size, _mm_load_pd(WidthShareDivisors));
    const __m128d sizeShare = _mm_unpackhi_pd(widthShare, widthShare);
    const __m128d redGreen = _mm_mul_pd(sizeShare, _mm_cvtepi32_pd(integers));
    const __m128d blueShare =
        _mm_mul_pd(sizeShare, _mm_cvtepi32_pd(_mm_shuffle_epi32(integers, 0xAA)));
    const __m128i corner = RoundInRange(position);
    const __m128i redGreenStrength = RoundInRange(redGreen);
    const __m128i widthBlueStrength = RoundInRange(_mm_move_sd(blueShare, widthShare));
    const __m128i width = _mm_shuffle_epi32(widthBlueStrength, 0);
    TRect destRect;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&destRect),
                     _mm_unpacklo_epi64(corner, _mm_add_epi32(corner, width)));
    const int32_t pattern = style * 3;
    if (red > 0) {
        canvas.DrawAdditive(destRect, pattern, _mm_cvtsi128_si32(redGreenStrength));
    }
    if (green > 0) {
        canvas.DrawAdditive(destRect, pattern + 1,
                            _mm_cvtsi128_si32(_mm_shuffle_epi32(redGreenStrength, 1)));
    }
    if (blue > 0) {
        canvas.DrawAdditive(destRect, pattern + 2,
                            _mm_cvtsi128_si32(_mm_shuffle_epi32(widthBlueStrength, 1)));
    }
    return true;
}

} // namespace particle_drawing

inline void DrawParticle(const TParticle& particle, FountainCanvas& canvas) {
    if (!particle_drawing::DrawPlainParticle(particle, canvas)) [[unlikely]] {
        DrawParticleGuarded(particle, canvas);
    }
}
