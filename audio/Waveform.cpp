// The waveform samples a player hands the plug-in, taken from the audio at a position.

#include "audio/Waveform.h"

#include "audio/SampleRounding.h"

// Reduces 16-bit samples to the signed high byte held in a uint8_t, so -1 becomes 255 and 256
// becomes 1. Held audio goes through SampleAt one sample at a time; a SampleSource is read as one
// looped block, then split by channel.
uint8_t WaveformByte(int16_t sample) {
    return static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
}

uint8_t FloatSampleToWaveformByte(double value) {
    return WaveformByte(FloatSampleToInt16(value));
}

namespace {

int16_t SampleAt(const Audio& audio, int64_t position, int channel, bool loop) {
    const int64_t frames = static_cast<int64_t>(audio.FrameCount());
    if (frames == 0) {
        return 0;
    }
    if (loop) {
        // The remainder keeps the sign of position: with 100 frames, -5 stays -5 and becomes 95
        // below.
        position %= frames;
        if (position < 0) {
            position += frames;
        }
    } else if (position < 0 || position >= frames) {
        return 0;
    }
    const int source = channel < audio.Channels ? channel : 0;
    return audio.Samples[static_cast<size_t>(position) * audio.Channels + source];
}

} // namespace

void FillWaveform(const Audio& audio, int64_t position, bool loop, uint8_t out[2][576]) {
    for (int channel = 0; channel < 2; ++channel) {
        for (int i = 0; i < 576; ++i) {
            out[channel][i] = WaveformByte(SampleAt(audio, position - 575 + i, channel, loop));
        }
    }
}

bool FillLoopedWaveform(SampleSource& source, int64_t position, uint8_t out[2][576]) {
    // Room for two channels, the most a SampleSource may have.
    int16_t frames[576 * 2];
    const bool read = ReadLooped(source, position - 575, 576, frames);
    const int channels = source.Channels();
    for (int channel = 0; channel < 2; ++channel) {
        // A mono source has no second channel, so its first one fills both rows.
        const int from = channel < channels ? channel : 0;
        for (int i = 0; i < 576; ++i) {
            out[channel][i] = read ? WaveformByte(frames[i * channels + from]) : WaveformByte(0);
        }
    }
    return read;
}

uint8_t LevelSampleAt(const Audio& audio, int64_t position, bool loop) {
    return WaveformByte(SampleAt(audio, position, 0, loop));
}

uint8_t LevelSampleAtTick(const Audio& audio, int64_t tick) {
    // Multiplying before dividing keeps the precision: tick 10 at 44100 Hz is frame 441.
    return LevelSampleAt(audio, tick * audio.SampleRate / 1000, false);
}
