#pragma once

// Particle drawing: a particle's destination rectangle and its additive passes.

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
// particle's passes are written into three slots, of which the first so many are kept: the walk
// hands many particles' passes to the canvas at once.

inline constexpr size_t PassesPerParticle = 3;

namespace particle_drawing {

// Widened, so that the sum of two saturated coordinates cannot overflow.
inline int32_t OffsetBy(int32_t origin, int32_t width) {
    return SaturateToInt32(int64_t{origin} + width);
}

// Writes the pass into `slot`; returns 1 if it is kept, 0 for a channel of 0 or below.
inline size_t WritePass(AdditivePass& slot, const TRect& destRect, int32_t style, double sizeShare,
                        int32_t channel, int32_t pass) {
    if (channel <= 0) {
        return 0;
    }
    // Widened, so that a Style from an out-of-range SpriteStyle cannot wrap into the sheet.
    slot = AdditivePass{destRect, SaturateToInt32(int64_t{style} * 3 + pass),
                        RoundToInt32(sizeShare * channel)};
    return 1;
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
// strength Size / 255 × channel, written into `slots`. Returns how many are kept.
inline size_t WriteParticlePassesGuarded(const TParticle& particle, AdditivePass* slots) {
    // A particle whose numbers went NaN has no place on the surface.
    if (particle.X != particle.X || particle.Y != particle.Y || particle.Size != particle.Size) {
        return 0;
    }
    const TRect destRect = ParticleDestRect(particle);
    const double sizeShare = particle.Size / 255;
    const int32_t style = particle.Style;
    size_t kept = 0;
    kept += particle_drawing::WritePass(slots[kept], destRect, style, sizeShare, particle.Red, 0);
    kept += particle_drawing::WritePass(slots[kept], destRect, style, sizeShare, particle.Green, 1);
    kept += particle_drawing::WritePass(slots[kept], destRect, style, sizeShare, particle.Blue, 2);
    return kept;
}

#if defined(GLOWMOTE_SSE2)

namespace particle_drawing {

// Within these bounds no guard of WriteParticlePassesGuarded can act: positions and widths round
// into range and their sums cannot saturate, strengths stay below 2^38 / 255, and style × 3 + 2
// fits.
constexpr double PlainPositionBound = 1e9;
constexpr double PlainSizeBound = 1048576;     // 2^20
constexpr int32_t PlainIntegerBound = 1 << 18; // channels and style

// -2^18 < v < 2^18 as one signed comparison: v + 2^18 - 1 lies in [0, 2^19 - 2] unsigned, and
// adding 2^31 turns that unsigned test into a signed one.
constexpr int32_t PlainIntegerBias = static_cast<int32_t>(0x80000000u + (PlainIntegerBound - 1));
constexpr int32_t PlainIntegerLimit =
    static_cast<int32_t>(0x80000000u + (2 * PlainIntegerBound - 1));

// Where the green and blue passes go among a particle's slots, and how many are kept, for each
// set of channels above 0 (bit 0 red, bit 1 green, bit 2 blue), in bytes from the first slot.
struct KeptPasses {
    uint8_t GreenOffset;
    uint8_t BlueOffset;
    uint8_t EndOffset;
    uint8_t Unused;
};
constexpr KeptPasses KeptPassesFor(unsigned channels) {
    const unsigned red = channels & 1;
    const unsigned green = (channels >> 1) & 1;
    const unsigned blue = (channels >> 2) & 1;
    constexpr unsigned Size = sizeof(AdditivePass);
    return KeptPasses{static_cast<uint8_t>(red * Size), static_cast<uint8_t>((red + green) * Size),
                      static_cast<uint8_t>((red + green + blue) * Size), 0};
}
inline constexpr KeptPasses KeptPassesByChannels[8] = {
    KeptPassesFor(0), KeptPassesFor(1), KeptPassesFor(2), KeptPassesFor(3),
    KeptPassesFor(4), KeptPassesFor(5), KeptPassesFor(6), KeptPassesFor(7)};

inline AdditivePass* SlotAt(AdditivePass* first, uint8_t offset) {
    return reinterpret_cast<AdditivePass*>(reinterpret_cast<char*>(first) + offset);
}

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

// The vector constants of the plain path. The compiler would build each of them afresh for every
// particle (a load and a shuffle); made once per walk and hidden from its constant folding, they
// stay in registers or are read as operands.
struct PlainConstants {
    __m128d SignBits;
    __m128d PositionBounds;
    __m128d SizeBounds;
    __m128d WidthShareDivisors; // Size / 12 and Size / 255
    __m128d RoundingShift;
    __m128i IntegerBias;
    __m128i IntegerLimit;
    __m128i PassNumbers;

    static PlainConstants Make() {
        PlainConstants constants{_mm_set1_pd(-0.0),
                                 _mm_set1_pd(PlainPositionBound),
                                 _mm_set1_pd(PlainSizeBound),
                                 _mm_set_pd(255, 12),
                                 _mm_set1_pd(::RoundingShift),
                                 _mm_set1_epi32(PlainIntegerBias),
                                 _mm_set1_epi32(PlainIntegerLimit),
                                 _mm_set_epi32(3, 2, 1, 0)};
        HideValues(constants.SignBits, constants.PositionBounds, constants.SizeBounds,
                   constants.WidthShareDivisors, constants.RoundingShift, constants.IntegerBias,
                   constants.IntegerLimit, constants.PassNumbers);
        return constants;
    }
};

// Round's addition and subtraction of the shift, on two lanes; the values must be in range.
inline __m128i RoundInRange(__m128d value, const PlainConstants& k) {
    return _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(value, k.RoundingShift), k.RoundingShift));
}

// `patternAlpha` holds PatternIndex and Alpha in its low lanes.
inline void WritePlainPass(AdditivePass& slot, __m128i destRect, __m128i patternAlpha) {
    static_assert(sizeof(TRect) == sizeof(__m128i) && offsetof(AdditivePass, DestRect) == 0 &&
                  offsetof(AdditivePass, Alpha) == offsetof(AdditivePass, PatternIndex) + 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&slot.DestRect), destRect);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&slot.PatternIndex), patternAlpha);
}

// Writes one particle's three passes from `first` on, each where the kept ones before it end;
// `integers` holds Red, Green, Blue (and Style); `…Pass` hold pattern and strength in their low
// lanes. Every pass is written and only those of channels above 0 are kept: which ones those are
// follows the colour cycle, not a pattern a branch predictor could learn. Returns the slot after
// the kept passes.
inline AdditivePass* WriteKeptPasses(AdditivePass* first, __m128i integers, __m128i destRect,
                                     __m128i redPass, __m128i greenPass, __m128i bluePass) {
    const KeptPasses keep = KeptPassesByChannels
        [_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(integers, _mm_setzero_si128()))) & 7];
    WritePlainPass(*first, destRect, redPass);
    WritePlainPass(*SlotAt(first, keep.GreenOffset), destRect, greenPass);
    WritePlainPass(*SlotAt(first, keep.BlueOffset), destRect, bluePass);
    return SlotAt(first, keep.EndOffset);
}

// WriteParticlePassesGuarded's passes, for a particle none of whose numbers comes near a guard
// (nearly every one): the guards cost more than the drawing, so they are tested at once, on all
// lanes. Returns false, having kept nothing, for any other particle.
inline bool WritePlainParticlePasses(const TParticle& particle, AdditivePass* slots, size_t& kept,
                                     const PlainConstants& k) {
    static_assert(offsetof(TParticle, Y) == offsetof(TParticle, X) + sizeof(double) &&
                  offsetof(TParticle, Green) == offsetof(TParticle, Red) + 4 &&
                  offsetof(TParticle, Blue) == offsetof(TParticle, Red) + 8 &&
                  offsetof(TParticle, Style) == offsetof(TParticle, Red) + 12);
    const __m128d position = _mm_loadu_pd(&particle.X);
    const __m128d size = _mm_set1_pd(particle.Size);
    // Red, Green, Blue, Style.
    const __m128i integers = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&particle.Red));
    // Magnitudes against the bounds (false for NaN), integers against theirs.
    const __m128d plainNumbers =
        _mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(k.SignBits, position), k.PositionBounds),
                   _mm_cmplt_pd(_mm_andnot_pd(k.SignBits, size), k.SizeBounds));
    const __m128i plainIntegers =
        _mm_cmplt_epi32(_mm_add_epi32(integers, k.IntegerBias), k.IntegerLimit);
    const __m128i plain = _mm_and_si128(_mm_castpd_si128(plainNumbers), plainIntegers);
    if (_mm_movemask_ps(_mm_castsi128_ps(plain)) != 15) [[unlikely]] {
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
    // Pattern and strength side by side, as in AdditivePass: {red pass, green pass}, {blue pass}.
    const __m128i patterns = _mm_add_epi32(
        _mm_shuffle_epi32(_mm_add_epi32(integers, _mm_add_epi32(integers, integers)), 0xFF),
        k.PassNumbers);
    const __m128i strengths =
        _mm_unpacklo_epi64(redGreenStrength, _mm_shuffle_epi32(widthBlueStrength, 1));
    const __m128i redGreenPasses = _mm_unpacklo_epi32(patterns, strengths);
    const __m128i bluePass = _mm_unpackhi_epi32(patterns, strengths);
    kept = static_cast<size_t>(WriteKeptPasses(slots, integers, destRect, redGreenPasses,
                                               _mm_unpackhi_epi64(redGreenPasses, redGreenPasses),
                                               bluePass) -
                               slots);
    return true;
}

} // namespace particle_drawing

// Returns how many passes of `slots` are kept.
inline size_t WriteParticlePasses(
    const TParticle& particle, AdditivePass* slots,
    const particle_drawing::PlainConstants& constants = particle_drawing::PlainConstants::Make()) {
    size_t kept;
    if (!particle_drawing::WritePlainParticlePasses(particle, slots, kept, constants))
        [[unlikely]] {
        kept = WriteParticlePassesGuarded(particle, slots);
    }
    return kept;
}

#else

namespace particle_drawing {

// Nothing to make once per walk where the passes are written in plain C++.
struct PlainConstants {
    static PlainConstants Make() { return {}; }
};

} // namespace particle_drawing

// Returns how many passes of `slots` are kept.
inline size_t WriteParticlePasses(const TParticle& particle, AdditivePass* slots,
                                  const particle_drawing::PlainConstants& = {}) {
    return WriteParticlePassesGuarded(particle, slots);
}

#endif

// One particle straight onto a canvas.
inline void DrawParticle(const TParticle& particle, FountainCanvas& canvas) {
    AdditivePass passes[PassesPerParticle];
    canvas.DrawPasses(std::span<const AdditivePass>(passes, WriteParticlePasses(particle, passes)));
}

inline void DrawParticleGuarded(const TParticle& particle, FountainCanvas& canvas) {
    AdditivePass passes[PassesPerParticle];
    canvas.DrawPasses(
        std::span<const AdditivePass>(passes, WriteParticlePassesGuarded(particle, passes)));
}
