#pragma once

// The renderer's music: the tune or a file.

#include "audio/Audio.h"

#include <string>

// The music of a run: the built-in tune for an empty path, else the file: any audio format
// FFmpeg's libraries read where the build has them, else WAV (integer PCM or float). False with a
// one-line reason when the file cannot be read or holds no samples; a file that ends early gives
// what it holds and a one-line `warning`.
bool LoadRenderAudio(const std::string& path, Audio& audio, std::string& error,
                     std::string& warning);
