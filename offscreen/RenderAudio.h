#pragma once

// The renderer's music: the tune or a file, and the level at a tick.

#include "tools/common/Audio.h"

#include <cstdint>
#include <string>

// The music of a run: the built-in tune for an empty path, else the file: any audio format
// FFmpeg's libraries read where the build has them, else WAV (integer PCM or float). False with a
// one-line reason when the file cannot be read or holds no samples; a file that ends early gives
// what it holds and a one-line `warning`.
bool LoadRenderAudio(const std::string& path, Audio& audio, std::string& error,
                     std::string& warning);

// What this build reads, for --help.
const char* RenderAudioFormats();

// The level byte a host would show at `tick` ms into playback: the high byte of channel 0's
// sample at floor(tick × rate / 1000), 0 past the end of the audio.
uint8_t LevelSampleAtTick(const Audio& audio, int64_t tick);
