// The value conversions of settings lines, case by case.

#include "fountain/SettingsConversion.h"
#include "fountain/SettingsFailure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Feeds the texts of single settings values to the real and integer conversions and checks both
// the number and the form reported: well-formed, malformed or empty. Each text goes through the
// piecewise converter and through the one-call function, which must agree. Malformed text still
// yields a number, and much of the tables pins down which one. The last tests cover where a
// value's text ends and how file errors are worded.
constexpr double Largest = std::numeric_limits<double>::max();
constexpr int32_t Highest = std::numeric_limits<int32_t>::max();
constexpr int32_t Lowest = std::numeric_limits<int32_t>::min();

// Value is what the conversion yields even when Form is Malformed, so a broken text still has an
// exact expected number.
struct RealCase {
    std::string Text;
    double Value;
    ValueForm Form;
};

// GoogleTest prints a parameter through this operator, so a failure shows the text that was
// converted.
std::ostream& operator<<(std::ostream& out, const RealCase& c) {
    return out << '"' << c.Text << '"';
}

class RealConversionTest : public testing::TestWithParam<RealCase> {};

TEST_P(RealConversionTest, GivesValueAndForm) {
    const RealCase& c = GetParam();
    RealConversion conversion;
    conversion.Feed(c.Text);
    EXPECT_EQ(conversion.Value(), c.Value);
    EXPECT_EQ(conversion.Form(), c.Form);
    EXPECT_EQ(ConvertReal(c.Text), c.Value);
}

// At about 1e400 this is beyond the largest double, yet with the exponent e-300 it comes back into
// range as 1e100. The exponent therefore has to be applied before the value is limited.
const std::string Digits400(400, '9');

// A long run of one character between two short texts.
std::string Surrounded(const char* before, size_t count, char character, const char* after) {
    return std::string(before).append(count, character).append(after);
}

// A malformed real gives the digits read before the fault, run together as a whole number without
// sign, point or exponent: "1.5x" is 15, "-0.25;" is 25 and "2.5e" is 25. A decimal comma is such
// a fault, so "1,5" stops at 1.
INSTANTIATE_TEST_SUITE_P(WorkedValues, RealConversionTest,
                         testing::Values(RealCase{"0.25", 0.25, ValueForm::WellFormed},
                                         RealCase{"-1.5e-1", -0.15, ValueForm::WellFormed},
                                         RealCase{".5", 0.5, ValueForm::WellFormed},
                                         RealCase{"7", 7, ValueForm::WellFormed},
                                         RealCase{"", 0, ValueForm::Empty},
                                         RealCase{"1.5x", 15, ValueForm::Malformed},
                                         RealCase{"-0.25;", 25, ValueForm::Malformed},
                                         RealCase{"1,5", 1, ValueForm::Malformed},
                                         RealCase{"0,5", 0, ValueForm::Malformed},
                                         RealCase{"2.5e", 25, ValueForm::Malformed},
                                         RealCase{"0.2\tgravity", 2, ValueForm::Malformed},
                                         RealCase{"abc", 0, ValueForm::Malformed}));

// A lone point and an exponent without digits before it count as well-formed zeros, but a sign
// needs a digit or a point after it, and an exponent mark needs digits. In "1.5e5x" the exponent
// is dropped along with the point, which leaves 15. A byte order mark is a fault before the first
// digit and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, RealConversionTest,
    testing::Values(
        RealCase{"0.2", 0.2, ValueForm::WellFormed}, RealCase{"0.1", 0.1, ValueForm::WellFormed},
        RealCase{"+3.", 3, ValueForm::WellFormed}, RealCase{".", 0, ValueForm::WellFormed},
        RealCase{"-.", -0.0, ValueForm::WellFormed}, RealCase{"1E+2", 100, ValueForm::WellFormed},
        RealCase{"0.00012e-3", 1.2e-7, ValueForm::WellFormed},
        RealCase{"e5", 0, ValueForm::WellFormed}, RealCase{"-", 0, ValueForm::Malformed},
        RealCase{"+", 0, ValueForm::Malformed}, RealCase{"-e", 0, ValueForm::Malformed},
        RealCase{"1e+", 1, ValueForm::Malformed}, RealCase{"1.5e5x", 15, ValueForm::Malformed},
        RealCase{"0.00012x", 12, ValueForm::Malformed}, RealCase{"12a34", 12, ValueForm::Malformed},
        RealCase{"1.2.3", 12, ValueForm::Malformed}, RealCase{"--1", 0, ValueForm::Malformed},
        RealCase{"\xEF\xBB\xBF"
                 "0.2",
                 0, ValueForm::Malformed}));

// Nothing the file holds may leave the range of finite doubles or take the reading down.
INSTANTIATE_TEST_SUITE_P(
    BeyondRange, RealConversionTest,
    testing::Values(RealCase{"1e400", Largest, ValueForm::WellFormed},
                    RealCase{"-1e400", -Largest, ValueForm::WellFormed},
                    RealCase{"1.7976931348623157e308", Largest, ValueForm::WellFormed},
                    RealCase{"1e-400", 0, ValueForm::WellFormed},
                    RealCase{"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min(),
                             ValueForm::WellFormed},
                    RealCase{"1e99999999999999999999999999", Largest, ValueForm::WellFormed},
                    RealCase{"1e-99999999999999999999999999", 0, ValueForm::WellFormed},
                    RealCase{Digits400, Largest, ValueForm::WellFormed},
                    RealCase{Digits400 + "e-300", 1e100, ValueForm::WellFormed},
                    RealCase{Surrounded("0.", 400, '9', "x"), Largest, ValueForm::Malformed}));

// 1 + 2^-53 lies exactly halfway between 1 and the next double: it rounds to even, and any
// non-zero digit however far behind it tips it up.
TEST(RealConversion, DigitsFarBeyondTheKeptOnesStillDecideTheRounding) {
    const std::string half = "1.00000000000000011102230246251565404236316680908203125";
    const std::string zeros(5000, '0');
    // The next double above 1 is 1 + 2^-52, twice as far away as the halfway text.
    const double next = std::nextafter(1.0, 2.0);
    EXPECT_EQ(ConvertReal(half), 1.0);
    EXPECT_EQ(ConvertReal(half + zeros), 1.0);
    // The deciding 1 stands more than 5000 places behind the point. A conversion that forgot the
    // digits it has no room for would see an exact tie and give 1.0.
    EXPECT_EQ(ConvertReal(half + zeros + "1"), next);
    EXPECT_EQ(ConvertReal(half + zeros + "1e0"), next);
    // Leading zeros add nothing, and the 5000 zeros after the 1 are cancelled by the exponent of
    // -5000.
    EXPECT_EQ(ConvertReal(std::string(5000, '0') + "1" + zeros + "e-5000"), 1.0);
}

struct IntegerCase {
    std::string Text;
    int32_t Value;
    ValueForm Form;
};

std::ostream& operator<<(std::ostream& out, const IntegerCase& c) {
    return out << '"' << c.Text << '"';
}

class IntegerConversionTest : public testing::TestWithParam<IntegerCase> {};

// Decimal values beyond 32 bits stop at the nearest limit, while hexadecimal ones give -1. Keeping
// the low 32 bits would turn both 4294967299 and $100000003 into 3, a valid sprite style.
TEST_P(IntegerConversionTest, GivesValueAndForm) {
    const IntegerCase& c = GetParam();
    IntegerConversion conversion;
    conversion.Feed(c.Text);
    EXPECT_EQ(conversion.Value(), c.Value);
    EXPECT_EQ(conversion.Form(), c.Form);
    EXPECT_EQ(ConvertInteger(c.Text), c.Value);
}

// The prefixes $, x and 0x, in either case, all start a hexadecimal number. As with reals, a fault
// drops the sign: "-1x" gives 1, not -1.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, IntegerConversionTest,
    testing::Values(
        IntegerCase{"3", 3, ValueForm::WellFormed}, IntegerCase{"+3", 3, ValueForm::WellFormed},
        IntegerCase{"$2", 2, ValueForm::WellFormed}, IntegerCase{"x2", 2, ValueForm::WellFormed},
        IntegerCase{"0X2", 2, ValueForm::WellFormed}, IntegerCase{"-1", -1, ValueForm::WellFormed},
        IntegerCase{"2.0", 2, ValueForm::Malformed}, IntegerCase{"-1x", 1, ValueForm::Malformed},
        IntegerCase{"", 0, ValueForm::Empty}, IntegerCase{"$3", 3, ValueForm::WellFormed},
        IntegerCase{"0x3", 3, ValueForm::WellFormed}, IntegerCase{"5", 5, ValueForm::WellFormed}));

// Eight hexadecimal digits are taken as a 32-bit pattern, so $FFFFFFFF is -1 and $80000000 the
// lowest value; leading zeros do not count towards the eight. A sign cannot stand before a
// hexadecimal prefix, and the prefix takes just one zero: "-0x1" and "00x1" are malformed and give
// 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, IntegerConversionTest,
    testing::Values(
        IntegerCase{"0", 0, ValueForm::WellFormed}, IntegerCase{"007", 7, ValueForm::WellFormed},
        IntegerCase{"-0", 0, ValueForm::WellFormed}, IntegerCase{"Xff", 255, ValueForm::WellFormed},
        IntegerCase{"$FFFFFFFF", -1, ValueForm::WellFormed},
        IntegerCase{"$80000000", Lowest, ValueForm::WellFormed},
        IntegerCase{"0x0000000000000000000001", 1, ValueForm::WellFormed},
        IntegerCase{"2147483647", Highest, ValueForm::WellFormed},
        IntegerCase{"-2147483648", Lowest, ValueForm::WellFormed},
        IntegerCase{"$", 0, ValueForm::Malformed}, IntegerCase{"0x", 0, ValueForm::Malformed},
        IntegerCase{"-", 0, ValueForm::Malformed}, IntegerCase{"+$5", 0, ValueForm::Malformed},
        IntegerCase{"-0x1", 0, ValueForm::Malformed}, IntegerCase{"00x1", 0, ValueForm::Malformed},
        IntegerCase{"0x1G", 1, ValueForm::Malformed}, IntegerCase{"1e3", 1, ValueForm::Malformed},
        IntegerCase{"3\t", 3, ValueForm::Malformed}));

// Too big for 32 bits: a value outside 0 to 3, whatever the length of the text.
INSTANTIATE_TEST_SUITE_P(
    BeyondRange, IntegerConversionTest,
    testing::Values(IntegerCase{"2147483648", Highest, ValueForm::WellFormed},
                    IntegerCase{"-2147483649", Lowest, ValueForm::WellFormed},
                    IntegerCase{"4294967299", Highest, ValueForm::WellFormed},
                    IntegerCase{"$100000003", -1, ValueForm::WellFormed},
                    IntegerCase{Surrounded("-", 300, '9', "x"), Highest, ValueForm::Malformed},
                    IntegerCase{Surrounded("0x", 300, 'f', "g"), -1, ValueForm::Malformed}));

TEST(ValueText, EndsAtTheFirstSpaceOnly) {
    EXPECT_EQ(ValueText("0.2 gravity"), "0.2");
    EXPECT_EQ(ValueText("3"), "3");
    // A leading space ends the value before it starts, so an indented line has an empty value.
    EXPECT_EQ(ValueText(" 0.2"), "");
    EXPECT_EQ(ValueText(""), "");
    // A tab does not end the value; the remark's first word stays attached and makes the number
    // malformed.
    EXPECT_EQ(ValueText("0.2\tgravity is low"), "0.2\tgravity");
}

TEST(SettingsFailureMessage, NamesTheKnownCodesAndNumbersTheRest) {
    EXPECT_EQ(SettingsFailureMessage(2), "File not found");
    EXPECT_EQ(SettingsFailureMessage(3), "Invalid filename");
    EXPECT_EQ(SettingsFailureMessage(4), "Too many open files");
    EXPECT_EQ(SettingsFailureMessage(5), "File access denied");
    // Codes without a text of their own are reported by number.
    EXPECT_EQ(SettingsFailureMessage(32), "I/O error 32");
    EXPECT_EQ(SettingsFailureMessage(206), "I/O error 206");
}

} // namespace
