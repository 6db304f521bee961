// Frame rates as whole numbers or fractions, and the tick of each frame.

#include "offscreen/FrameRate.h"

#include <charconv>
#include <numeric>

namespace {

// Turns the text of a frame rate into a reduced fraction and works out millisecond ticks from it
// in whole numbers, so no rounding error builds up over a run. FrameTick and MaxRunFrames rely on
// the bounds that ParseFrameRate enforces, which keep their products within 64 bits.
// ParseFrameRate writes `rate` only on success.
bool ParseWhole(std::string_view text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return !text.empty() && failure == std::errc{} && stop == end;
}

} // namespace

bool ParseFrameRate(std::string_view text, FrameRate& rate) {
    int64_t numerator = 0;
    int64_t denominator = 1;
    const size_t slash = text.find('/');
    const size_t point = text.find('.');
    if (slash != std::string_view::npos) {
        if (!ParseWhole(text.substr(0, slash), numerator) ||
            !ParseWhole(text.substr(slash + 1), denominator)) {
            return false;
        }
    } else if (point != std::string_view::npos) {
        const std::string_view decimals = text.substr(point + 1);
        int64_t whole = 0, fraction = 0;
        if (decimals.size() > 4 || !ParseWhole(text.substr(0, point), whole) ||
            (!decimals.empty() && !ParseWhole(decimals, fraction)) || fraction < 0 ||
            decimals.find_first_not_of("0123456789") != std::string_view::npos ||
            whole > FrameRate::MaxPerSecond) {
            return false;
        }
        for (size_t i = 0; i < decimals.size(); ++i) {
            denominator *= 10;
        }
        // "29.97" gives 29 × 100 + 97 = 2997 over 100; "30." has no decimals and stays 30 over 1.
        numerator = whole * denominator + fraction;
    } else if (!ParseWhole(text, numerator)) {
        return false;
    }
    constexpr int64_t Huge = int64_t{1} << 40; // before any product can overflow
    if (numerator < 1 || denominator < 1 || numerator > Huge || denominator > Huge ||
        numerator > FrameRate::MaxPerSecond * denominator || numerator < denominator) {
        return false;
    }
    const int64_t divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    // Checked after reducing, so 60000/20000 passes as 3/1.
    if (denominator > FrameRate::MaxDenominator) {
        return false;
    }
    rate = FrameRate(numerator, denominator);
    return true;
}

int64_t FrameTick(int64_t frame, FrameRate rate) {
    return frame * 1000 * rate.Denominator / rate.Numerator;
}

int64_t MaxRunFrames(FrameRate rate) {
    const int64_t ticks = int64_t{1} << 32;
    const int64_t perFrame = 1000 * rate.Denominator;
    // The largest k with k × perFrame below 2^32 × Numerator: a division rounded up, less one. At
    // 60 frames per second it is 257698038 - 1 = 257698037.
    return (ticks * rate.Numerator + perFrame - 1) / perFrame - 1;
}
