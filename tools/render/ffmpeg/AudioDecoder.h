#pragma once

// DecodeAudioFile and DecodeAudioBytes: audio through FFmpeg's libraries.

#include "audio/Audio.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Audio through FFmpeg's libraries: any container and codec they read (WAV of any sample format,
// FLAC, MP3, Ogg Vorbis, Opus, M4A/AAC, the sound of a video, ...), converted to 16 bits by their
// converter; the first two channels are kept. False with a one-line reason when nothing can be
// decoded, also for a file that holds no samples. A file that ends early or is damaged part-way
// gives what was decoded and a one-line `warning`.
bool DecodeAudioFile(const std::string& path, Audio& audio, std::string& error,
                     std::string& warning);
// The same from bytes in memory.
bool DecodeAudioBytes(const uint8_t* data, size_t size, Audio& audio, std::string& error,
                      std::string& warning);
