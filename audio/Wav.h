#pragma once

// Reading WAV files into 16-bit audio.

#include "audio/Audio.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads a WAV file of integer PCM samples of 1 to 32 bits or 32 or 64-bit float, plain or
// WAVE_FORMAT_EXTENSIBLE, converted to 16 bits; channels beyond the second are left out. Integer
// samples fill their blocks: each is block size / channels bytes wide (24 bits in 32, 12 in 16),
// with its bits at the top. The first format chunk counts, before or after the data. The file is
// read piece by piece, never held whole. On failure returns false with a one-line reason, also for
// audio beyond MaxAudioSamples. A data chunk cut short by the end of the file gives the samples
// present and a one-line `warning`.
bool ReadWavFile(const std::string& path, Audio& audio, std::string& error,
                 std::string* warning = nullptr);
bool ParseWav(const uint8_t* data, size_t size, Audio& audio, std::string& error,
              std::string* warning = nullptr);

// Whether the data chunk of a WAV file, as its first `headSize` bytes declare it, claims more
// bytes than the file's `fileSize` holds. False for anything that is not a WAV file.
bool WavDataCutShort(const uint8_t* head, size_t headSize, uint64_t fileSize);
