// Reading and writing doubles as std::from_chars and std::to_chars do, for the web tree's library.

#include "web/compat/FloatCharconv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace float_charconv {

namespace {

// Reading and writing doubles both rest on the C library's correctly rounded conversions. For
// reading, a hand-written scan first fixes how much of the input belongs to the number, and only
// that prefix goes to strtod, which would otherwise also take leading spaces, a plus sign or
// hexadecimal. For writing, the shortest digits and their exponent are found once, laid out both
// as fixed and as scientific text, and the shorter text is copied out. Nothing is kept between
// calls.
bool IsDigit(char character) {
    return character >= '0' && character <= '9';
}

char Lower(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

// Whether [next, last) begins with `word`, in either case.
bool StartsWithWord(const char* next, const char* last, const char* word) {
    const size_t length = std::strlen(word);
    // Checked first so that the loop never reads past `last`. `word` must be in lower case, as
    // only the input is lowered.
    if (static_cast<size_t>(last - next) < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (Lower(next[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// The end of the longest prefix of the general format: [-] digits [. digits] [e [sign] digits],
// with at least one digit before the exponent, or [-] inf, infinity, nan, nan(chars).
const char* GeneralFormatEnd(const char* first, const char* last, bool& anyNonZero) {
    anyNonZero = false;
    const char* next = first;
    if (next != last && *next == '-') {
        ++next;
    }
    // Tried before "inf", which would otherwise match and leave "inity" unread.
    if (StartsWithWord(next, last, "infinity")) {
        return next + 8;
    }
    if (StartsWithWord(next, last, "inf")) {
        return next + 3;
    }
    if (StartsWithWord(next, last, "nan")) {
        next += 3;
        const char* inside = next;
        if (inside != last && *inside == '(') {
            ++inside;
            while (inside != last && (IsDigit(*inside) || *inside == '_' ||
                                      (Lower(*inside) >= 'a' && Lower(*inside) <= 'z'))) {
                ++inside;
            }
            if (inside != last && *inside == ')') {
                return inside + 1;
            }
        }
        // Without a closing parenthesis only the bare word counts: "nan(1" ends after "nan".
        return next;
    }
    bool anyDigit = false;
    while (next != last && IsDigit(*next)) {
        anyDigit = true;
        // Looks at the digits before the exponent only, so FromChars can tell a written zero such
        // as "0e5" from a number too small to hold.
        anyNonZero = anyNonZero || *next != '0';
        ++next;
    }
    if (next != last && *next == '.') {
        ++next;
        while (next != last && IsDigit(*next)) {
            anyDigit = true;
            anyNonZero = anyNonZero || *next != '0';
            ++next;
        }
    }
    // Returning `first` means no match, even if a sign or a point was passed.
    if (!anyDigit) {
        return first;
    }
    if (next != last && (*next == 'e' || *next == 'E')) {
        const char* exponent = next + 1;
        if (exponent != last && (*exponent == '+' || *exponent == '-')) {
            ++exponent;
        }
        // The exponent counts only if it has a digit; "1e+" ends after the 1.
        if (exponent != last && IsDigit(*exponent)) {
            while (exponent != last && IsDigit(*exponent)) {
                ++exponent;
            }
            next = exponent;
        }
    }
    return next;
}

// The digits and decimal exponent of the shortest scientific form that reads back to `value`
// (finite, not negative; 0 gives "0"): printf rounds correctly, so the first precision that reads
// back is it.
int ShortestDigits(double value, std::string& digits) {
    char text[40];
    for (int precision = 0; precision <= 16; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision, value);
        // Precision 16 means 17 significant digits, enough for any double, so it needs no reading
        // back.
        if (precision == 16 || std::strtod(text, nullptr) == value) {
            break;
        }
    }
    // For 1500 the text is "1.5e+03", which gives the digits "15" and returns 3.
    char* exponentMark = std::strchr(text, 'e');
    digits.clear();
    for (const char* next = text; next != exponentMark; ++next) {
        if (*next != '.') {
            digits += *next;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    return std::atoi(exponentMark + 1);
}

std::string Scientific(const std::string& digits, int exponent) {
    std::string text(1, digits[0]);
    if (digits.size() > 1) {
        text += '.';
        text.append(digits, 1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text.append(tail);
    return text;
}

std::string Fixed(double value, const std::string& digits, int exponent) {
    const int count = static_cast<int>(digits.size());
    // Digits "15" with exponent 3 make 1500. Padding the digits with zeros could differ from the
    // exact value of a large double, so printf writes it; the largest takes 309 digits.
    if (exponent >= count - 1) {
        // A whole number: printed exactly, as printf's fixed form prints it.
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    std::string text;
    if (exponent < 0) {
        text.assign("0.");
        // Digits "15" with exponent -3 need two zeros: "0.0015".
        text.append(static_cast<size_t>(-exponent - 1), '0');
        text.append(digits);
    } else {
        // Digits "1525" with exponent 1 split into "15" and "25": "15.25".
        text.assign(digits, 0, static_cast<size_t>(exponent) + 1);
        text.push_back('.');
        text.append(digits, static_cast<size_t>(exponent) + 1);
    }
    return text;
}

} // namespace

std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    bool anyNonZero = false;
    const char* end = GeneralFormatEnd(first, last, anyNonZero);
    if (end == first) {
        return {first, std::errc::invalid_argument};
    }
    // The C library reads this form alike in the "C" locale, the only one here.
    const std::string text(first, end);
    // The copy gives strtod its terminating null, which the caller's range need not have.
    const double read = std::strtod(text.c_str(), nullptr);
    const bool finiteText = !StartsWithWord(first + (*first == '-'), end, "inf") &&
                            !StartsWithWord(first + (*first == '-'), end, "nan");
    // "1e999" reads as infinity and "1e-999" as zero; both are refused with `value` left
    // untouched, though the returned pointer still passes the number.
    if (finiteText && (std::isinf(read) || (read == 0 && anyNonZero))) {
        return {end, std::errc::result_out_of_range};
    }
    value = read;
    return {end, std::errc{}};
}

std::to_chars_result ToChars(char* first, char* last, double value) {
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else {
        const double magnitude = std::fabs(value);
        std::string digits;
        const int exponent = ShortestDigits(magnitude, digits);
        const std::string fixed = Fixed(magnitude, digits, exponent);
        const std::string scientific = Scientific(digits, exponent);
        // The sign bit, unlike a comparison with zero, keeps the minus of -0.0, written "-0".
        if (std::signbit(value)) {
            text.push_back('-');
        }
        // A tie goes to fixed: 10000 stays "10000" beside "1e+04", while 100000 becomes "1e+05".
        text.append(scientific.size() < fixed.size() ? scientific : fixed);
    }
    // When the text does not fit, nothing is written. On success no terminating null is added, so
    // the caller must use the returned end.
    if (static_cast<size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

} // namespace float_charconv
