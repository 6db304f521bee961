/*
 * Turns the parsed details of a settings file into a text report, one line per setting with its
 * warnings indented below. A detail's position alone decides its name, how its value is printed
 * and which range checks apply. Nothing is parsed here: the value, its form and the tab and comma
 * flags arrive ready in each detail.
 */
#include "tools/render/Explain.h"

#include "tools/render/TraceLine.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Indexed by position in the settings file, so the order here must match the zero-based line
// constants below.
constexpr const char* SettingNames[SettingsLineCount] = {
    "Gravity", "SizeDecay", "BounceDivisor", "ColorSpeed", "Drift", "DriftRate", "SpriteStyle"};
constexpr size_t SizeDecayLine = 1;
constexpr size_t BounceDivisorLine = 2;
constexpr size_t ColorSpeedLine = 3;
constexpr size_t SpriteStyleLine = 6;

// Bytes outside printable ASCII as escapes, so that a stray tab or byte-order mark shows.
std::string Quoted(const SettingsLineDetail& line) {
    std::string text = "\"";
    for (const char character : line.PrefixText()) {
        // Without the unsigned cast, a byte such as 0xEF could be negative where char is signed,
        // and would print sign-extended instead of as \xEF.
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            text += '\\';
            text += character;
        } else if (character == '\t') {
            text += "\\t";
        } else if (byte < 32 || byte > 126) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        } else {
            text += character;
        }
    }
    // The dots go inside the closing quote and the full length follows, since only a prefix of the
    // text is held.
    if (line.PrefixCut) {
        text += "...\" (" + std::to_string(line.ValueTextLength) + " characters)";
    } else {
        text += "\"";
    }
    return text;
}

const char* FormName(ValueForm form) {
    switch (form) {
    case ValueForm::Empty:
        return "empty";
    case ValueForm::WellFormed:
        return "well-formed";
    case ValueForm::Malformed:
        break;
    }
    return "malformed";
}

std::vector<std::string> Warnings(size_t index, const SettingsLineDetail& line) {
    std::vector<std::string> warnings;
    if (line.HasTab) {
        warnings.push_back("a tab spoiled the value: only a space ends the value text, so the tab "
                           "and the remark after it were read as part of the number");
    }
    if (line.HasDecimalComma) {
        warnings.push_back("a decimal comma spoiled the value: write the point \".\" instead");
    }
    // The general message is kept for text that neither a tab nor a comma explains; a line with
    // both of those gets both specific warnings.
    if (line.Form == ValueForm::Malformed && !line.HasTab && !line.HasDecimalComma) {
        warnings.push_back("not a well-formed number: only its digits count, read together as "
                           "one whole number");
    }
    const double value = line.Value;
    // An infinite SpriteStyle is left to the range check below, so it gets one warning and not
    // two.
    if (index != SpriteStyleLine && std::isinf(value)) {
        warnings.push_back("the value is beyond the range of a double: the particles' arithmetic "
                           "breaks down");
    }
    // Negated rather than written as value <= 0, so that a NaN would warn too.
    if (index == SizeDecayLine && !(value > 0)) {
        warnings.push_back("SizeDecay of 0 or below keeps particles alive forever: the pool fills "
                           "up and the fountain stops launching");
    }
    if (index == BounceDivisorLine && value == 0) {
        warnings.push_back("BounceDivisor 0 divides by zero at every bounce: the particle flies "
                           "off at infinite speed and is never seen again");
    }
    if (index == ColorSpeedLine && value < 0) {
        warnings.push_back("ColorSpeed below 0 drives the launch colour away from its target "
                           "instead of toward it");
    }
    if (index == SpriteStyleLine && (value < 0 || value > 3)) {
        warnings.push_back("SpriteStyle outside 0 to 3 gives invisible particles: they move but "
                           "the sprite sheet has no pattern for them");
    }
    return warnings;
}

} // namespace

std::string ExplainSettings(const SettingsLineDetails& details) {
    std::string text;
    for (size_t index = 0; index < details.size(); ++index) {
        const SettingsLineDetail& line = details[index];
        // SpriteStyle is shown as a whole number, the other settings as doubles.
        const std::string value = index == SpriteStyleLine
                                      ? std::to_string(static_cast<int64_t>(line.Value))
                                      : FormatDouble(line.Value);
        text += "line " + std::to_string(index + 1) + " (" + SettingNames[index] +
                "): " + Quoted(line) + " gives " + value + " (" + FormName(line.Form) + ")\n";
        for (const std::string& warning : Warnings(index, line)) {
            text += "  warning: " + warning + "\n";
        }
    }
    return text;
}
