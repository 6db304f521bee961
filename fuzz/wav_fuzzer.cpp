// libFuzzer target for the Windows build's WAV reader (built natively here): any bytes must read
// without a fault or a huge allocation, and what is read must be whole sample frames of one or two
// channels, no more than the bytes could hold.
#include "tools/common/Audio.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Audio audio;
    std::string error, warning;
    const bool read = ParseWav(data, size, audio, error, &warning);
    if (read) {
        Check(audio.Channels == 1 || audio.Channels == 2);
        Check(audio.SampleRate > 0);
        Check(audio.FrameCount() > 0);
        Check(audio.Samples.size() == audio.FrameCount() * audio.Channels);
        Check(audio.FrameCount() <= size); // at least one byte per sample frame
        Check(error.empty());
    } else {
        Check(!error.empty() && error.find('\n') == std::string::npos);
    }
    Check(warning.find('\n') == std::string::npos);
    WavDataCutShort(data, size, size);
    return 0;
}
