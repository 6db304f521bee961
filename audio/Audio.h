#pragma once

// Audio: the 16-bit PCM music of a run, and how much of it a run may hold.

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
