#pragma once

// The seven settings described once, in the order of the lines of glowmote.txt: what each line is
// called, the value it sets and how it is read, what the shipped file says, the range and the
// meaning the page shows, and the values that make the fountain misbehave. The reader, the
// explainer, the file writer, the page and the check of the shipped file all read this table.

#include "fountain/Settings.h"

#include <array>
#include <cstddef>
#include <cstdint>

enum class SettingKind { Real, Integer };

// Which values of a setting make the fountain misbehave, and how the explainer says so.
struct SettingWarning {
    enum class When { Never, NotAbove, Equal, Below, Outside };

    When Test = When::Never;
    double Low = 0.0;  // the bound; for Outside the lowest value that is fine
    double High = 0.0; // for Outside the highest value that is fine
    const char* Text = nullptr;

    constexpr bool Applies(double value) const {
        switch (Test) {
        case When::Never:
            return false;
        case When::NotAbove:
            return !(value > Low);
        case When::Equal:
            return value == Low;
        case When::Below:
            return value < Low;
        case When::Outside:
            return value < Low || value > High;
        }
        return false;
    }
};

struct SettingDescription {
    const char* Name;
    SettingKind Kind;
    // The member the line sets: Real for a real line, Integer for the integer one.
    double Settings::*Real;
    int32_t Settings::*Integer;
    const char* ShippedText; // the value text of data/glowmote.txt
    double Shipped;          // what it gives, the value before any file is read
    const char* Remark;      // the shipped file's remark after the value
    double Minimum;          // the range and step of the page's control
    double Maximum;
    double Step;
    const char* Meaning; // one line for the page
    SettingWarning Warning;
};

inline constexpr std::array<SettingDescription, SettingsLineCount> SettingsTable = {{
    {"Gravity",
     SettingKind::Real,
     &Settings::Gravity,
     nullptr,
     "0.2",
     0.2,
     "gravity",
     -1,
     1,
     0.01,
     "Added to each particle's downward speed per time unit; below 0 particles fall upward.",
     {}},
    {"SizeDecay",
     SettingKind::Real,
     &Settings::SizeDecay,
     nullptr,
     "1.5",
     1.5,
     "size lost per time unit",
     0,
     10,
     0.1,
     "Size a particle loses per time unit: they start at 80 to 255 and vanish below 50.",
     {SettingWarning::When::NotAbove, 0, 0,
      "SizeDecay of 0 or below keeps particles alive forever: the pool fills up and the fountain "
      "stops launching"}},
    {"BounceDivisor",
     SettingKind::Real,
     &Settings::BounceDivisor,
     nullptr,
     "1.4",
     1.4,
     "bounce divisor",
     0,
     4,
     0.05,
     "At an edge the speed across it turns round and is divided by this; 1 keeps it.",
     {SettingWarning::When::Equal, 0, 0,
      "BounceDivisor 0 divides by zero at every bounce: the particle flies off at infinite speed "
      "and is never seen again"}},
    {"ColorSpeed",
     SettingKind::Real,
     &Settings::ColorSpeed,
     nullptr,
     "1.0",
     1.0,
     "colour speed",
     0,
     20,
     0.1,
     "How far the launch colour moves toward its next target per time unit, in levels.",
     {SettingWarning::When::Below, 0, 0,
      "ColorSpeed below 0 drives the launch colour away from its target instead of toward it"}},
    {"Drift",
     SettingKind::Real,
     &Settings::Drift,
     nullptr,
     "0.0",
     0.0,
     "drift at start",
     -10,
     10,
     0.1,
     "The sideways push of new particles at the start, in pixels per time unit; it sways.",
     {}},
    {"DriftRate",
     SettingKind::Real,
     &Settings::DriftRate,
     nullptr,
     "0.1",
     0.1,
     "drift rate",
     -2,
     2,
     0.01,
     "How much Drift changes per time unit; Drift turns back beyond -10 and 10.",
     {}},
    {"SpriteStyle",
     SettingKind::Integer,
     nullptr,
     &Settings::SpriteStyle,
     "2",
     2,
     "sprite style, 0 to 3",
     0,
     3,
     1,
     "The look of new particles: 0, 1 or 2 one style, 3 style 0 or 1 at random.",
     {SettingWarning::When::Outside, 0, 3,
      "SpriteStyle outside 0 to 3 gives invisible particles: they move but the sprite sheet has "
      "no pattern for them"}},
}};

// The value a line has set: for the integer line its number, exactly.
constexpr double SettingValue(const Settings& settings, const SettingDescription& setting) {
    return setting.Kind == SettingKind::Integer ? settings.*setting.Integer
                                                : settings.*setting.Real;
}

// The values before any file is read are the shipped file's.
constexpr bool ShippedValuesAreTheInitialOnes() {
    const Settings initial;
    for (const SettingDescription& setting : SettingsTable) {
        if (SettingValue(initial, setting) != setting.Shipped) {
            return false;
        }
    }
    return true;
}
static_assert(ShippedValuesAreTheInitialOnes());
