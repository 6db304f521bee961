// The value conversions of settings lines: reals and integers as the plug-in reads them.

#include "fountain/SettingsConversion.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

bool IsDigit(char character) {
    return character >= '0' && character <= '9';
}

int HexDigitValue(char character) {
    if (IsDigit(character)) {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string_view ValueText(std::string_view line) {
    return line.substr(0, line.find(' '));
}

void RealConversion::Feed(char character) {
    const bool digit = IsDigit(character);
    const bool exponentMark = character == 'e' || character == 'E';
    switch (StageNow) {
    case Stage::Start:
        if (character == '+' || character == '-') {
            Negative = character == '-';
            StageNow = Stage::Sign;
            return;
        }
        [[fallthrough]];
    case Stage::Sign:
    case Stage::Whole:
        if (digit) {
            StageNow = Stage::Whole;
        } else if (character == '.') {
            StageNow = Stage::Fraction;
            return;
        }
        break;
    case Stage::Fraction:
        if (digit && FractionCount < CountLimit) {
            ++FractionCount;
        }
        break;
    case Stage::ExponentMark:
        if (character == '+' || character == '-') {
            ExponentNegative = character == '-';
            StageNow = Stage::ExponentSign;
            return;
        }
        [[fallthrough]];
    case Stage::ExponentSign:
    case Stage::Exponent:
        if (!digit) {
            StageNow = Stage::Broken;
            return;
        }
        StageNow = Stage::Exponent;
        if (ExponentValue < CountLimit) {
            ExponentValue = ExponentValue * 10 + (character - '0');
        }
        return;
    case Stage::Broken:
        return;
    }

    // Whole or fraction digits, or the character that ends them.
    if (digit) {
        if (KeptCount == 0 && character == '0') {
            return; // a leading zero changes no value
        }
        if (KeptCount < KeptDigitLimit) {
            KeptDigits[KeptCount++] = character;
        } else {
            DroppedNonZero = DroppedNonZero || character != '0';
            if (DroppedCount < CountLimit) {
                ++DroppedCount;
            }
        }
    } else if (exponentMark) {
        StageNow = Stage::ExponentMark;
    } else {
        StageNow = Stage::Broken;
    }
}

ValueForm RealConversion::Form() const {
    switch (StageNow) {
    case Stage::Start:
        return ValueForm::Empty;
    case Stage::Whole:
    case Stage::Fraction:
    case Stage::Exponent:
        return ValueForm::WellFormed;
    default:
        return ValueForm::Malformed;
    }
}

double RealConversion::Value() const {
    switch (Form()) {
    case ValueForm::Empty:
        return 0.0;
    case ValueForm::WellFormed: {
        const int64_t exponent = ExponentNegative ? -ExponentValue : ExponentValue;
        return FromDigits(DroppedCount - FractionCount + exponent, Negative);
    }
    case ValueForm::Malformed:
        break;
    }
    // Both runs of digits read together as one whole number; sign, point and exponent take no part.
    return FromDigits(DroppedCount, false);
}

// The nearest double to the kept digits, read as an integer, times ten to the given power. Beyond
// the range of a double the value stays finite: the largest double, or zero.
double RealConversion::FromDigits(int64_t powerOfTen, bool negative) const {
    const double sign = negative ? -1.0 : 1.0;
    if (KeptCount == 0) {
        return sign * 0.0;
    }
    // The value lies from 10^(magnitude - 1) up to 10^magnitude.
    const int64_t magnitude = static_cast<int64_t>(KeptCount) + powerOfTen;
    if (magnitude > std::numeric_limits<double>::max_exponent10 + 1) {
        return sign * std::numeric_limits<double>::max();
    }
    if (magnitude < std::numeric_limits<double>::min_exponent10 - 20) {
        return sign * 0.0;
    }

    char text[KeptDigitLimit + 32];
    std::memcpy(text, KeptDigits, KeptCount);
    size_t length = KeptCount;
    if (DroppedNonZero) {
        // Any non-zero digit beyond the kept ones only has to break a tie; one more 1 does that.
        text[length++] = '1';
        --powerOfTen;
    }
    text[length++] = 'e';
    const std::to_chars_result written =
        std::to_chars(text + length, text + sizeof text, static_cast<long long>(powerOfTen));
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(text, written.ptr, value);
    if (read.ec == std::errc::result_out_of_range) {
        value = magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
    }
    return sign * value;
}

void IntegerConversion::Feed(char character) {
    const bool digit = IsDigit(character);
    const bool hexMark = character == 'x' || character == 'X';
    switch (StageNow) {
    case Stage::Start:
        if (character == '+' || character == '-') {
            Negative = character == '-';
            StageNow = Stage::Sign;
            return;
        }
        if (character == '$' || hexMark) {
            StageNow = Stage::HexPrefix;
            return;
        }
        if (character == '0') {
            StageNow = Stage::LeadingZero;
            return;
        }
        [[fallthrough]];
    case Stage::Sign:
    case Stage::Decimal:
        if (!digit) {
            StageNow = Stage::Broken;
            return;
        }
        StageNow = Stage::Decimal;
        Magnitude = Magnitude * 10 + static_cast<uint64_t>(character - '0');
        break;
    case Stage::LeadingZero:
        if (hexMark) {
            StageNow = Stage::HexPrefix;
            return;
        }
        StageNow = digit ? Stage::Decimal : Stage::Broken;
        Magnitude = digit ? static_cast<uint64_t>(character - '0') : 0;
        return;
    case Stage::HexPrefix:
    case Stage::Hex: {
        const int value = HexDigitValue(character);
        if (value < 0) {
            StageNow = Stage::Broken;
            return;
        }
        IsHex = true;
        StageNow = Stage::Hex;
        Magnitude = Magnitude * 16 + static_cast<uint64_t>(value);
        break;
    }
    case Stage::Broken:
        return;
    }
    // Any number of leading zeros is allowed, so only a value past 32 bits counts as too big.
    if (Magnitude > 0xFFFFFFFFu) {
        Overflow = true;
        Magnitude = 0xFFFFFFFFu + uint64_t{1};
    }
}

ValueForm IntegerConversion::Form() const {
    switch (StageNow) {
    case Stage::Start:
        return ValueForm::Empty;
    case Stage::LeadingZero:
    case Stage::Decimal:
    case Stage::Hex:
        return ValueForm::WellFormed;
    default:
        return ValueForm::Malformed;
    }
}

int32_t IntegerConversion::Value() const {
    constexpr int32_t Highest = std::numeric_limits<int32_t>::max();
    constexpr int32_t Lowest = std::numeric_limits<int32_t>::min();
    if (IsHex) {
        // The 32-bit pattern of the digits; eight F digits give -1, and so does anything longer.
        return Overflow ? -1 : static_cast<int32_t>(static_cast<uint32_t>(Magnitude));
    }
    // A malformed text takes no sign.
    if (Negative && Form() == ValueForm::WellFormed) {
        return Magnitude > uint64_t{1} << 31
                   ? Lowest
                   : static_cast<int32_t>(-static_cast<int64_t>(Magnitude));
    }
    return Magnitude > static_cast<uint64_t>(Highest) ? Highest : static_cast<int32_t>(Magnitude);
}

double ConvertReal(std::string_view text) {
    RealConversion conversion;
    conversion.Feed(text);
    return conversion.Value();
}

int32_t ConvertInteger(std::string_view text) {
    IntegerConversion conversion;
    conversion.Feed(text);
    return conversion.Value();
}
