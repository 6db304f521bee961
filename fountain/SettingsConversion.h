#pragma once

// The value conversions of settings lines: ValueForm, RealConversion, IntegerConversion.

#include <cstddef>
#include <cstdint>
#include <string_view>

// How a value text of glowmote.txt was read.
enum class ValueForm : uint8_t {
    Empty,      // no characters: the value is 0
    WellFormed, // the whole text is a number
    Malformed,  // the value comes from the digits before the first character that breaks the form
};

// The characters of a line before its first space; the whole line if it has none.
std::string_view ValueText(std::string_view line);

// The number of a value text, for the six real settings. Fed one character at a time, so that a
// text of any length is read in bounded memory: only the significant digits that can still change
// the nearest double are kept, beyond them one flag says whether any of the rest was not zero.
class RealConversion {
  public:
    void Feed(char character);
    void Feed(std::string_view text) {
        for (const char character : text) {
            Feed(character);
        }
    }
    double Value() const;
    ValueForm Form() const;

  private:
    enum class Stage : uint8_t {
        Start,
        Sign,
        Whole,
        Fraction,
        ExponentMark,
        ExponentSign,
        Exponent,
        Broken,
    };
    // Enough digits to decide the rounding of every decimal to a double; one more stands for the
    // rest when any of it is not zero.
    static constexpr size_t KeptDigitLimit = 800;
    // Counts stop here, far beyond any exponent a double can reach, so sums of them cannot
    // overflow.
    static constexpr int64_t CountLimit = int64_t{1} << 56;

    double FromDigits(int64_t powerOfTen, bool negative) const;

    Stage StageNow = Stage::Start;
    bool Negative = false;
    bool ExponentNegative = false;
    bool AnyExponentDigit = false;
    bool DroppedNonZero = false;
    char KeptDigits[KeptDigitLimit + 1] = {};
    size_t KeptCount = 0;
    int64_t DroppedCount = 0;  // significant digits beyond the kept ones
    int64_t FractionCount = 0; // digits after the point
    int64_t ExponentValue = 0;
};

// The number of a value text, for SpriteStyle: decimal with an optional sign, or hexadecimal after
// "$", "x", "X", "0x" or "0X". A value that does not fit in 32 bits gives one outside 0 to 3: the
// nearest 32-bit limit for decimal text, all bits set for hexadecimal text.
class IntegerConversion {
  public:
    void Feed(char character);
    void Feed(std::string_view text) {
        for (const char character : text) {
            Feed(character);
        }
    }
    int32_t Value() const;
    ValueForm Form() const;

  private:
    enum class Stage : uint8_t {
        Start,
        Sign,
        LeadingZero, // a first "0", which may still become the prefix "0x"
        Decimal,
        HexPrefix,
        Hex,
        Broken,
    };

    Stage StageNow = Stage::Start;
    bool IsHex = false; // set by the first hexadecimal digit
    bool Negative = false;
    bool Overflow = false;
    uint64_t Magnitude = 0;
};

double ConvertReal(std::string_view text);
int32_t ConvertInteger(std::string_view text);
