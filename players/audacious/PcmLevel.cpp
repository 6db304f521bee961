// The level byte of a block of float samples.

#include "players/audacious/PcmLevel.h"

#include "audio/Waveform.h"

#include <cstddef>

uint8_t PcmLevelSample(const float* pcm, int channels, int frames) {
    if (pcm == nullptr || channels <= 0 || frames <= 0) {
        return 0;
    }
    return FloatSampleToWaveformByte(pcm[static_cast<size_t>(frames - 1) * channels]);
}
