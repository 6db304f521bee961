#pragma once

// The level byte of a block of samples that Audacious hands a visualization.

#include <cstdint>

// The plug-in's level sample for `frames` interleaved frames of `channels` float samples (full
// scale -1 to 1): the newest sample of the first channel, as the byte a Winamp-style host hands
// over (audio/'s FloatSampleToWaveformByte). An empty block gives 0.
uint8_t PcmLevelSample(const float* pcm, int channels, int frames);
