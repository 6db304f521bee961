// The web tree's float reading and writing against the library's own.

#include "web/compat/FloatCharconv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace {

// Runs float_charconv and the standard library's to_chars and from_chars on the same input and
// demands the same outcome, so the library serves as the expected value throughout. Written and
// Read hide which of the two is called behind a flag, and the two ExpectSame functions call each
// twice and compare. Both tests go through a fixed list of edge cases first and then random values
// from a fixed seed, so a failure comes back on the next run.
std::string Written(double value, bool ours) {
    char text[64];
    const std::to_chars_result result =
        ours ? float_charconv::ToChars(text, text + sizeof text, value)
             : std::to_chars(text, text + sizeof text, value);
    EXPECT_EQ(result.ec, std::errc{});
    return std::string(text, result.ptr);
}

// Comparing text also tells -0 from 0. A failure prints the value in hexadecimal, which shows it
// exactly.
void ExpectSameWriting(double value) {
    EXPECT_EQ(Written(value, true), Written(value, false)) << std::hexfloat << value;
}

// What one read leaves behind. The value is kept as bits because == on doubles would take -0 for
// 0, and Used counts the characters consumed, since a read may stop before the end of the text.
struct Reading {
    std::errc Error;
    ptrdiff_t Used;
    uint64_t Bits;
};

Reading Read(std::string_view text, bool ours) {
    double value = 42.5; // left as it is where the text gives no value
    const char* first = text.data();
    const std::from_chars_result result =
        ours ? float_charconv::FromChars(first, first + text.size(), value)
             : std::from_chars(first, first + text.size(), value);
    return Reading{result.ec, result.ptr - first, std::bit_cast<uint64_t>(value)};
}

void ExpectSameReading(std::string_view text) {
    const Reading ours = Read(text, true);
    const Reading library = Read(text, false);
    EXPECT_EQ(ours.Error, library.Error) << text;
    EXPECT_EQ(ours.Used, library.Used) << text;
    // A NaN's sign and payload are not compared, only its error and length.
    if (!std::isnan(std::bit_cast<double>(library.Bits))) {
        EXPECT_EQ(ours.Bits, library.Bits) << text;
    }
}

TEST(FloatCharconvTest, WritesTheShortestFormAsTheLibraryDoes) {
    // Without a format the library takes the shorter of fixed and scientific, and fixed when they
    // tie: 100 stays as it is, 1e8 becomes 1e+08 and 0.0001 becomes 1e-04. The sum 0.1 + 0.2 needs
    // 17 digits, and the limits cover the largest, smallest normal and denormal values.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             0.2,
                             0.1 + 0.2,
                             100,
                             1e8,
                             123456789,
                             0.0001,
                             1e-5,
                             1e15,
                             1e16,
                             1e21,
                             1e22,
                             1e23,
                             1180591620717411303424.0, // fixed and scientific equally long
                             123456789012345683968.0,
                             9007199254740993.0,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             -2.2250738585072014e-308,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double value : values) {
        ExpectSameWriting(value);
    }
    std::mt19937_64 random(17);
    for (int i = 0; i < 20000; ++i) {
        // Random bits spread over all exponents, denormals included, where random decimals would
        // crowd into a few.
        const double value = std::bit_cast<double>(random());
        if (!std::isnan(value)) {
            ExpectSameWriting(value);
        }
    }
    // Short decimals, where the digits are few and the choice of form matters most.
    for (int i = 0; i < 20000; ++i) {
        // Up to five digits times a power of ten from -30 to 29. The cast comes before the
        // subtraction because the remainder is unsigned and would wrap below zero.
        const double value = static_cast<double>(random() % 100000) *
                             std::pow(10.0, static_cast<int>(random() % 60) - 30);
        ExpectSameWriting(value);
    }
}

TEST(FloatCharconvTest, ReadsTheGeneralFormAsTheLibraryDoes) {
    // Covers partial reads as well as whole ones: "1e+" yields 1 and uses one character, "2.5ex"
    // uses three, and "0x10" stops after the 0. A leading plus is no number to from_chars. 2e-324
    // is under half the smallest denormal and 3e-324 over it, so they round to different sides.
    const char* const texts[] = {"0",
                                 "-0",
                                 "1",
                                 "1.",
                                 ".5",
                                 "-.5",
                                 "1e5",
                                 "1E+5",
                                 "1e-5",
                                 "1e",
                                 "1e+",
                                 "2.5ex",
                                 "+1",
                                 "-",
                                 ".",
                                 ".e1",
                                 "",
                                 "abc",
                                 "0x10",
                                 "inf",
                                 "-Infinity",
                                 "nan",
                                 "nan(1)",
                                 "infx",
                                 "1e400",
                                 "-1e400",
                                 "1e-400",
                                 "5e-324",
                                 "2e-324",
                                 "3e-324",
                                 "1.7976931348623157e308",
                                 "1.7976931348623159e308",
                                 "2.2250738585072011e-308",
                                 "0.000000000000000000000000000001e30",
                                 "123456789012345678901234567890",
                                 "1,5",
                                 "0.2\t"};
    for (const char* text : texts) {
        ExpectSameReading(text);
    }
    std::mt19937_64 random(18);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isnan(value) && !std::isinf(value)) {
            // The library's shortest text is the input for both readers, which gives up to 17
            // digits and all sizes of exponent.
            ExpectSameReading(Written(value, false));
        }
    }
}

} // namespace
