#pragma once

// Rounding of doubles to whole numbers, ties to even, and saturation to 32 bits.

#include <cstdint>

// Added to and subtracted from a double below 2^51 in magnitude, this leaves it rounded to a whole
// number (see Round).
inline constexpr double RoundingShift = 6755399441055744.0; // 1.5 × 2^52

// Rounding to the nearest integer, ties to even, as a signed 64-bit integer.
//
// Below 2^51 in magnitude, adding and subtracting 1.5 × 2^52 leaves the value rounded to a whole
// number by the addition itself; under the default rounding mode (to nearest, which the frame step
// sets for its duration) that is ties to even, and the cast of the whole result is exact. Every
// other input is defined too, never left to the cast: NaN gives 0, values beyond the 64-bit range
// (infinities included) saturate to INT64_MIN or INT64_MAX, and the rest are whole already.
inline int64_t RoundBeyondFraction(double value) {
    constexpr double TwoTo63 = 9223372036854775808.0;
    if (value != value) {
        return 0;
    }
    if (value >= TwoTo63) {
        return INT64_MAX;
    }
    if (value < -TwoTo63) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

inline int64_t Round(double value) {
    constexpr double TwoTo51 = 2251799813685248.0;
    if (value > -TwoTo51 && value < TwoTo51) [[likely]] {
        return static_cast<int64_t>((value + RoundingShift) - RoundingShift);
    }
    return RoundBeyondFraction(value);
}

inline int32_t SaturateToInt32(int64_t value) {
    if (value > INT32_MAX) [[unlikely]] {
        return INT32_MAX;
    }
    if (value < INT32_MIN) [[unlikely]] {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Round for 32-bit fields. Saturating rather than keeping the low 32 bits, so that a huge value
// stays huge (far off the surface, or full strength) instead of wrapping to an arbitrary one.
inline int32_t RoundToInt32(double value) {
    constexpr double Int32Bound = 2147483647.0;
    if (value > -Int32Bound && value < Int32Bound) [[likely]] {
        return static_cast<int32_t>((value + RoundingShift) - RoundingShift);
    }
    return SaturateToInt32(Round(value));
}
