#pragma once

#include "tools/common/Audio.h"

#include <cstdint>
#include <string>

// The music of a run: the built-in tune for an empty path, else the file (any format libsndfile
// reads where the build has it, else 16-bit PCM WAV). Only channel 0 is kept from a file. False
// with a one-line reason when the file cannot be read.
bool LoadRenderAudio(const std::string& path, Audio& audio, std::string& error);

// The level byte a host would show at `tick` ms into playback: the high byte of channel 0's
// sample at floor(tick × rate / 1000), 0 past the end of the audio.
uint8_t LevelSampleAtTick(const Audio& audio, int64_t tick);
