// MaxAudioMinutes: what the limit on held audio means in minutes, for messages.

#include "audio/Audio.h"

std::string MaxAudioMinutes(int sampleRate, int channels) {
    return std::to_string(MaxAudioSamples / static_cast<size_t>(channels) /
                          static_cast<size_t>(sampleRate) / 60);
}
