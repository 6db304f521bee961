#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16-bit PCM audio, channels interleaved.
struct Audio {
    int SampleRate = 0;
    int Channels = 0;
    std::vector<int16_t> Samples;

    size_t FrameCount() const { return Channels > 0 ? Samples.size() / Channels : 0; }
};

// The built-in tune: a few seconds of beats and tones, stereo, 44100 Hz. Made with integer
// arithmetic only, so that every build produces the same samples.
Audio SynthesizeTune();

// Reads a 16-bit PCM WAV file, mono or stereo. On failure returns false with a one-line reason.
bool ReadWavFile(const std::string& path, Audio& audio, std::string& error);
bool ParseWav(const uint8_t* data, size_t size, Audio& audio, std::string& error);

// The 8-bit waveform a host shows the plug-in when playback is at `position` (a sample frame
// index): 576 samples per channel ending with the one at `position`, each the high byte of the
// 16-bit sample. Mono audio fills both channels alike. Positions before the start, or past the
// end unless `loop` is set, give 0.
void FillWaveform(const Audio& audio, int64_t position, bool loop, uint8_t out[2][576]);

// The high byte of channel 0's sample at `position`, as FillWaveform would put it in sample 575.
uint8_t LevelSampleAt(const Audio& audio, int64_t position, bool loop);
