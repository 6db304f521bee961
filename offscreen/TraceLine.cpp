// The trace line: one frame's state as one line of JSON.

#include "offscreen/TraceLine.h"

#include <charconv>
#include <cmath>

// Appends one frame's fields to a single string in a fixed key order, with every floating-point
// value, colour channels included, going through FormatDouble.
std::string FormatDouble(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[32];
    // The longest shortest form, such as -2.2250738585072014e-308, takes 24 characters, so 32
    // always suffice; to_chars writes no terminator, hence the length from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

void AppendColor(std::string& line, const TColor& color) {
    line += '[';
    line += FormatDouble(color.Red);
    line += ',';
    line += FormatDouble(color.Green);
    line += ',';
    line += FormatDouble(color.Blue);
    line += ']';
}

} // namespace

std::string TraceLine(const FrameRecord& record) {
    std::string line = "{\"frame\":" + std::to_string(record.Frame);
    line += ",\"tick\":" + std::to_string(record.Tick);
    line += ",\"frame_time\":" + FormatDouble(record.FrameTime);
    line += ",\"level_sample\":";
    // to_string widens the byte to int, so a sample of 65 prints as 65, not "A"; a frame that
    // latched the level gives null, keeping the key present.
    line += record.LevelSample ? std::to_string(*record.LevelSample) : "null";
    line += ",\"live\":" + std::to_string(record.Live);
    line += ",\"drift\":" + FormatDouble(record.Drift);
    line += ",\"drift_rate\":" + FormatDouble(record.DriftRate);
    line += ",\"current\":";
    AppendColor(line, record.Current);
    line += ",\"target\":";
    AppendColor(line, record.Target);
    line += "}";
    return line;
}
