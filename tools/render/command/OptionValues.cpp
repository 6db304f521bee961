// The checks of option values, shared by the option table and the page.

#include "tools/render/command/OptionValues.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Accepts only text that from_chars consumes to the end, so "12px", a leading space or a leading
// plus sign fails. Overflow comes back as a failure too.
template <class Number> bool WholeText(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc{} && stop == end && !text.empty();
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Both bounds are inclusive, and value is written only on success, so a caller's default survives
// bad input.
bool ParseWholeNumber(std::string_view text, int64_t least, int64_t most, int64_t& value) {
    int64_t number = 0;
    if (!WholeText(text, number) || number < least || number > most) {
        return false;
    }
    value = number;
    return true;
}

bool ParseNonNegativeNumber(std::string_view text, double& value) {
    double number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, number);
    // The isfinite test is needed because from_chars also reads "inf" and "nan", and a NaN would
    // slip past the comparison with zero.
    if (text.empty() || failure != std::errc{} || stop != end || !std::isfinite(number) ||
        number < 0) {
        return false;
    }
    value = number;
    return true;
}

// Matching is exact, including case. With duplicate names the first index wins, and index is
// untouched when nothing matches.
bool ParseChoice(std::string_view text, std::span<const std::string_view> names, size_t& index) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) {
            index = i;
            return true;
        }
    }
    return false;
}

bool ParseSize(std::string_view text, int32_t most, int32_t& width, int32_t& height) {
    const size_t cross = text.find('x');
    int64_t w = 0, h = 0;
    // Splitting at the first 'x' leaves any second one in the height, where the whole-number check
    // refuses it: "1x2x3" fails on "2x3". The int32_t limit keeps the casts below in range.
    if (cross == std::string_view::npos || !ParseWholeNumber(text.substr(0, cross), 1, most, w) ||
        !ParseWholeNumber(text.substr(cross + 1), 1, most, h)) {
        return false;
    }
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

bool ParseColour(std::string_view text, uint32_t& rgb) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    uint32_t value = 0;
    if (text.size() != 6) {
        return false;
    }
    for (const char c : text) {
        const char l = Lower(c);
        const int digit = l >= '0' && l <= '9' ? l - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
        if (digit < 0) {
            return false;
        }
        // Each digit shifts the earlier ones up four bits, so the first pair ends in bits 16 to
        // 23: "#FF8000" gives 0xFF8000.
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    rgb = value;
    return true;
}

bool ParseTime(std::string_view text, double& seconds) {
    // The parts before the last colon are whole numbers; the last may have decimals.
    double total = 0;
    int parts = 0;
    while (true) {
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            break;
        }
        int64_t whole = 0;
        // At most two colons are allowed. Only the leading part may exceed 59, so "90:00" is 5400
        // seconds while "1:90:00" is refused.
        if (++parts > 2 ||
            !ParseWholeNumber(text.substr(0, colon), 0, parts == 1 ? 1 << 30 : 59, whole)) {
            return false;
        }
        total = total * 60 + static_cast<double>(whole);
        text.remove_prefix(colon + 1);
    }
    double last = 0;
    // After a colon the last part must be below 60 and start with a digit, though ".5" alone
    // passes. Empty text fails in the parse first, which keeps text[0] valid.
    if (!ParseNonNegativeNumber(text, last) || (parts > 0 && (last >= 60 || text[0] == '.'))) {
        return false;
    }
    // For "1:02:03.5" the loop leaves total at 62, giving 62 * 60 + 3.5 = 3723.5.
    seconds = total * 60 + last;
    return std::isfinite(seconds);
}

bool HasExtension(std::string_view path, std::string_view extensions) {
    const size_t dot = path.rfind('.');
    // A name that merely starts with its only dot, such as "dir/.png", has no extension.
    if (dot == std::string_view::npos || dot == 0 || path[dot - 1] == '/') {
        return false;
    }
    std::string extension;
    for (const char c : path.substr(dot + 1)) {
        extension += Lower(c);
    }
    // The list is split at single spaces and compared as it stands, so its entries must be lower
    // case and without dots, as in "png jpg".
    while (!extensions.empty()) {
        const size_t space = extensions.find(' ');
        if (extensions.substr(0, space) == extension) {
            return true;
        }
        extensions =
            space == std::string_view::npos ? std::string_view{} : extensions.substr(space + 1);
    }
    return false;
}
