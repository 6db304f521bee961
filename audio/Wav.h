#pragma once

// Reading WAV files into 16-bit audio, whole or as they play.

#include "audio/Audio.h"
#include "audio/SampleSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

// A WAV file read as it plays: its layout once at Open, then any run of frames on demand, as
// ReadWavFile converts them, so that a host plays music of any length a WAV file holds in a few
// kilobytes. The file stays open while the stream lives.
class WavStream final : public SampleSource {
  public:
    WavStream();
    ~WavStream() override;
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;

    // Opens the file and reads its layout, with ReadWavFile's reasons and warning (it holds
    // nothing, so it has no limit on the length).
    bool Open(const std::string& path, std::string& error, std::string* warning = nullptr);

    int SampleRate() const override;
    int Channels() const override;
    uint64_t FrameCount() const override;
    bool Read(uint64_t first, size_t count, int16_t* out) override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
