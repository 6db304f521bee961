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
    double Settings::*Real = nullptr;
    int32_t Settings::*Integer = nullptr;
    const char* ShippedText; // the value text of data/glowmote.txt
    double Shipped;          // what it gives, the value before any file is read
    const char* Remark;      // the shipped file's remark after the value
    // The sensible range, which the page's control spans, and the control's step.
    double Minimum;
    double Maximum;
    double Step;
    const char* Meaning; // one line for the page
    SettingWarning Warning = {};
};

inline constexpr std::array<SettingDescription, SettingsLineCount> SettingsTable = {{
    {.Name = "Gravity",
     .Kind = SettingKind::Real,
     .Real = &Settings::Gravity,
     .ShippedText = "0.2",
     .Shipped = 0.2,
     .Remark = "gravity",
     .Minimum = -1,
     .Maximum = 1,
     .Step = 0.01,
     .Meaning =
         "Added to each particle's downward speed per time unit; below 0 particles fall upward."},
    {.Name = "SizeDecay",
     .Kind = SettingKind::Real,
     .Real = &Settings::SizeDecay,
     .ShippedText = "1.5",
     .Shipped = 1.5,
     .Remark = "size lost per time unit",
     .Minimum = 0,
     .Maximum = 10,
     .Step = 0.1,
     .Meaning = "Size a particle loses per time unit: they start at 80 to 255 and vanish below 50.",
     .Warning = {SettingWarning::When::NotAbove, 0, 0,
                 "SizeDecay of 0 or below keeps particles alive forever: the pool fills up and "
                 "the fountain stops launching"}},
    {.Name = "BounceDivisor",
     .Kind = SettingKind::Real,
     .Real = &Settings::BounceDivisor,
     .ShippedText = "1.4",
     .Shipped = 1.4,
     .Remark = "bounce divisor",
     .Minimum = 0,
     .Maximum = 4,
     .Step = 0.05,
     .Meaning = "At an edge the speed across it turns round and is divided by this; 1 keeps it.",
     .Warning = {SettingWarning::When::Equal, 0, 0,
                 "BounceDivisor 0 divides by zero at every bounce: the particle flies off at "
                 "infinite speed and is never seen again"}},
    {.Name = "ColorSpeed",
     .Kind = SettingKind::Real,
     .Real = &Settings::ColorSpeed,
     .ShippedText = "1.0",
     .Shipped = 1.0,
     .Remark = "colour speed",
     .Minimum = 0,
     .Maximum = 20,
     .Step = 0.1,
     .Meaning = "How far the launch colour moves toward its next target per time unit, in levels.",
     .Warning = {SettingWarning::When::Below, 0, 0,
                 "ColorSpeed below 0 drives the launch colour away from its target instead of "
                 "toward it"}},
    {.Name = "Drift",
     .Kind = SettingKind::Real,
     .Real = &Settings::Drift,
     .ShippedText = "0.0",
     .Shipped = 0.0,
     .Remark = "drift at start",
     .Minimum = -10,
     .Maximum = 10,
     .Step = 0.1,
     .Meaning =
         "The sideways push of new particles at the start, in pixels per time unit; it sways."},
    {.Name = "DriftRate",
     .Kind = SettingKind::Real,
     .Real = &Settings::DriftRate,
     .ShippedText = "0.1",
     .Shipped = 0.1,
     .Remark = "drift rate",
     .Minimum = -2,
     .Maximum = 2,
     .Step = 0.01,
     .Meaning = "How much Drift changes per time unit; Drift turns back beyond -10 and 10."},
    {.Name = "SpriteStyle",
     .Kind = SettingKind::Integer,
     .Integer = &Settings::SpriteStyle,
     .ShippedText = "2",
     .Shipped = 2,
     .Remark = "sprite style, 0 to 3",
     .Minimum = 0,
     .Maximum = 3,
     .Step = 1,
     .Meaning = "The look of new particles: 0, 1 or 2 one style, 3 style 0 or 1 at random.",
     .Warning = {SettingWarning::When::Outside, 0, 3,
                 "SpriteStyle outside 0 to 3 gives invisible particles: they move but the sprite "
                 "sheet has no pattern for them"}},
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
