#pragma once

// SoundOutput: the music through the default audio device.

#include "audio/SampleSource.h"

#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Plays music, looped, through the default audio device (waveOut; under Wine the machine's sound
// server), fed from the host's frame loop: a few short buffers queued ahead, refilled from the
// source as they finish, so the loop never waits for the device and only those buffers are held.
class SoundOutput {
  public:
    SoundOutput() = default;
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts playing at sample frame `first`; the source must outlive the output. False with a
    // one-line reason when there is no device to play on.
    bool Open(SampleSource& source, int64_t first, std::string& error);
    // Refills the buffers the device has finished with; call once per frame.
    void Feed();
    // The sample frame the device is playing now, counted from the start of the music (not
    // wrapped), or -1 when nothing plays.
    int64_t Position() const;

  private:
    static constexpr int BufferCount = 4;
    static constexpr int BufferMilliseconds = 80;

    void Queue(size_t index);

    SampleSource* source_ = nullptr;
    HWAVEOUT device_ = nullptr;
    std::array<WAVEHDR, BufferCount> headers_{};
    std::array<std::vector<int16_t>, BufferCount> buffers_;
    size_t framesPerBuffer_ = 0;
    int64_t firstFrame_ = 0; // where playing started
    int64_t nextFrame_ = 0;  // the next sample frame to queue
};
