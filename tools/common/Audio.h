#pragma once

// Audio: the 16-bit PCM music, the built-in tune, WAV reading and the waveform handed over.

#include <cstddef>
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

// Decoded audio is held whole; this many 16-bit samples (1 GiB, about three hours of stereo at
// 48 kHz) keep a file that claims or decompresses to absurd lengths from taking the machine.
constexpr size_t MaxAudioSamples = size_t{1} << 29;

// The minutes of audio that MaxAudioSamples holds at this shape, for messages.
std::string MaxAudioMinutes(int sampleRate, int channels);

// A floating-point sample (full scale -1 to 1) as 16 bits, the same in every reader: scaled by
// 32768, rounded to the nearest (ties to even) and clipped; NaN gives 0, infinities full scale.
int16_t FloatSampleToInt16(double value);

// The built-in tune: a few seconds of beats and tones, stereo, 44100 Hz. Made with integer
// arithmetic only, so that every build produces the same samples.
Audio SynthesizeTune();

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

// The byte a host hands the plug-in for one 16-bit sample: its high byte.
uint8_t WaveformByte(int16_t sample);

// The 8-bit waveform a host shows the plug-in when playback is at `position` (a sample frame
// index): 576 samples per channel ending with the one at `position`, each the high byte of the
// 16-bit sample. Mono audio fills both channels alike. Positions before the start, or past the
// end unless `loop` is set, give 0.
void FillWaveform(const Audio& audio, int64_t position, bool loop, uint8_t out[2][576]);

// The high byte of channel 0's sample at `position`, as FillWaveform would put it in sample 575.
uint8_t LevelSampleAt(const Audio& audio, int64_t position, bool loop);
