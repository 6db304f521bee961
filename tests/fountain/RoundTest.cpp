// Rounding: ties to even, saturation, and agreement with the library.

#include "fountain/Round.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

// Checks that rounding to 64 and to 32 bits goes to the nearest integer with ties to even,
// saturates beyond the range and gives 0 for NaN. Fixed cases pin the edges, and a dense sweep
// then compares both functions with the standard library.
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double TwoTo52 = 4503599627370496.0;
constexpr double TwoTo63 = 9223372036854775808.0;

struct RoundCase {
    double Value;
    int64_t Expected;
};

TEST(Round, NearestWithTiesToEvenAndDefinedBeyondRange) {
    // 0.49999999999999994 catches rounding done by adding 0.5 and cutting off, since that sum is
    // already 1.0. From 2^52 on a double has no fraction, so those values must come back
    // unchanged.
    const RoundCase cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {10.4, 10},
        {10.5, 10},
        {11.5, 12},
        {-10.6, -11},
        {0.49999999999999994, 0},
        {4.5 + 1e-12, 5},
        {2251799813685247.5, 2251799813685248},
        {2251799813685249.0, 2251799813685249},
        {TwoTo52 + 1, 4503599627370497},
        {-(TwoTo52 + 3), -4503599627370499},
        {4611686018427387904.0, 4611686018427387904},
        {-TwoTo63, INT64_MIN},
        {TwoTo63, INT64_MAX},
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
        {Infinity, INT64_MAX},
        {-Infinity, INT64_MIN},
        {std::nan(""), 0},
        {-std::nan(""), 0},
    };
    for (const RoundCase& c : cases) {
        EXPECT_EQ(Round(c.Value), c.Expected) << c.Value;
    }
}

TEST(Round, Int32FieldsSaturateInsteadOfWrapping) {
    const struct {
        double Value;
        int32_t Expected;
    } cases[] = {
        {2147483646.5, 2147483646}, {2147483647.4, INT32_MAX}, {2147483648.0, INT32_MAX},
        {4294967396.0, INT32_MAX}, // its low 32 bits would be 100
        {-2147483648.4, INT32_MIN}, {-3e9, INT32_MIN},         {Infinity, INT32_MAX},
        {-Infinity, INT32_MIN},     {std::nan(""), 0},         {-7.5, -8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInt32(c.Value), c.Expected) << c.Value;
    }
}

TEST(Round, AgreesWithTheLibraryOnDenseValues) {
    // The library's llrint follows the current rounding mode, so the comparison only means
    // something in round-to-nearest.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    for (int i = -100000; i <= 100000; ++i) {
        // Quarter steps hit halves, and the small extra term pushes them slightly off the tie: i =
        // 2 gives 0.5000002.
        const double value = i * 0.25 + i * 1e-7;
        ASSERT_EQ(Round(value), std::llrint(value)) << value;
        ASSERT_EQ(RoundToInt32(value), std::llrint(value)) << value;
    }
}

} // namespace
