#pragma once

// FrameRate: frames per second as a fraction, and the tick of each frame.

#include <cstdint>
#include <string_view>

// Frames per second as a fraction, so that 29.97 and 30000/1001 are exact. A whole number of
// frames per second is the fraction over 1 and gives the same ticks as ever.
struct FrameRate {
    static constexpr int64_t MaxPerSecond = 100000;
    static constexpr int64_t MaxDenominator = 10000; // keeps tick arithmetic inside 64 bits

    int64_t Numerator = 60;
    int64_t Denominator = 1;

    constexpr FrameRate() = default;
    constexpr FrameRate(int32_t perSecond) : Numerator(perSecond) {}
    constexpr FrameRate(int64_t numerator, int64_t denominator)
        : Numerator(numerator), Denominator(denominator) {}

    double PerSecond() const { return static_cast<double>(Numerator) / Denominator; }
    bool operator==(const FrameRate&) const = default;
};

// "60", "29.97" (up to four decimals) or "30000/1001", from 1 to 100000 frames per second, in
// lowest terms. False for anything else.
bool ParseFrameRate(std::string_view text, FrameRate& rate);

// Tick reading of frame k (k from 1): floor(k × 1000 / fps) milliseconds after the start at 0.
int64_t FrameTick(int64_t frame, FrameRate rate);
// The longest run whose ticks fit the 32-bit millisecond counter.
int64_t MaxRunFrames(FrameRate rate);
