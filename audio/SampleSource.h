#pragma once

// SampleSource: music that a host reads a run of sample frames at a time, from memory or from a
// file, and the looped reads a player's waveform and sound take of it.

#include "audio/Audio.h"

#include <cstddef>
#include <cstdint>

class SampleSource {
  public:
    virtual ~SampleSource() = default;

    virtual int SampleRate() const = 0;
    // 1 or 2; samples are interleaved.
    virtual int Channels() const = 0;
    virtual uint64_t FrameCount() const = 0;
    // Copies frames [first, first + count) to `out` (count × Channels() samples). False when
    // they lie beyond FrameCount() or cannot be read.
    virtual bool Read(uint64_t first, size_t count, int16_t* out) = 0;
};

// Audio held whole, as a source; the audio must outlive it.
class HeldAudioSource final : public SampleSource {
  public:
    explicit HeldAudioSource(const Audio& audio) : audio_(audio) {}

    int SampleRate() const override { return audio_.SampleRate; }
    int Channels() const override { return audio_.Channels; }
    uint64_t FrameCount() const override { return audio_.FrameCount(); }
    bool Read(uint64_t first, size_t count, int16_t* out) override;

  private:
    const Audio& audio_;
};

// Frames [first, first + count) of the source played in a loop: frame numbers wrap at its end,
// negative ones count back from it. False, with `out` silent, when the source is empty or a read
// fails.
bool ReadLooped(SampleSource& source, int64_t first, size_t count, int16_t* out);
