#pragma once

// Settings: the seven tuning values of glowmote.txt.

#include <cstdint>

// The seven tuning values, in the order of the lines of glowmote.txt. Drift and DriftRate are also
// live state: the frame step changes them, and the next start reads them again from the file.
// SettingsTable (SettingsTable.h) describes each of them for the reader, the tools and the page.
struct Settings {
    double Gravity = 0.2;
    double SizeDecay = 1.5;
    double BounceDivisor = 1.4;
    double ColorSpeed = 1.0;
    double Drift = 0.0;
    double DriftRate = 0.1;
    int32_t SpriteStyle = 2;
};

inline constexpr int SettingsLineCount = 7;
