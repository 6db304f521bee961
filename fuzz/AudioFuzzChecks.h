#pragma once

// What both audio readers promise for any bytes: samples in whole frames of one or two channels,
// or one line of error; a warning is one line too.
#include "audio/Audio.h"

#include <string>

inline void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

inline void CheckAudioResult(bool read, const Audio& audio, const std::string& error,
                             const std::string& warning) {
    if (read) {
        Check(audio.Channels == 1 || audio.Channels == 2);
        Check(audio.SampleRate > 0);
        Check(audio.FrameCount() > 0);
        Check(audio.Samples.size() == audio.FrameCount() * audio.Channels);
    } else {
        Check(!error.empty() && error.find('\n') == std::string::npos);
    }
    Check(warning.find('\n') == std::string::npos);
}
