#pragma once

// The waveform bytes a player hands the plug-in, taken from 16-bit audio.

#include "audio/Audio.h"
#include "audio/SampleSource.h"

#include <cstdint>

// The byte a host hands the plug-in for one 16-bit sample: its high byte.
uint8_t WaveformByte(int16_t sample);
// The byte for a floating-point sample (full scale -1 to 1), as a player that hands out floats
// gives it: made 16 bits by FloatSampleToInt16, then its high byte.
uint8_t FloatSampleToWaveformByte(double value);

// The 8-bit waveform a host shows the plug-in when playback is at `position` (a sample frame
// index): 576 samples per channel ending with the one at `position`, each the high byte of the
// 16-bit sample. Mono audio fills both channels alike. Positions before the start, or past the
// end unless `loop` is set, give 0.
void FillWaveform(const Audio& audio, int64_t position, bool loop, uint8_t out[2][576]);

// FillWaveform's bytes, looped, from music read as it plays: the same bytes as FillWaveform of the
// same audio held whole. False, with silence in `out`, when the source cannot be read.
bool FillLoopedWaveform(SampleSource& source, int64_t position, uint8_t out[2][576]);

// The high byte of channel 0's sample at `position`, as FillWaveform would put it in sample 575.
uint8_t LevelSampleAt(const Audio& audio, int64_t position, bool loop);

// The level byte a host would show at `tick` ms into playback: the high byte of channel 0's
// sample at floor(tick × rate / 1000), 0 past the end of the audio.
uint8_t LevelSampleAtTick(const Audio& audio, int64_t tick);
