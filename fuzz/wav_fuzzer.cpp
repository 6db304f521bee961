// libFuzzer target for the Windows build's WAV reader (built natively here): any bytes must read
// without a fault or a huge allocation, and never give more sample frames than the bytes hold.
#include "fuzz/AudioFuzzChecks.h"

#include "audio/Wav.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Audio audio;
    std::string error, warning;
    const bool read = ParseWav(data, size, audio, error, &warning);
    CheckAudioResult(read, audio, error, warning);
    Check(!read || audio.FrameCount() <= size);
    WavDataCutShort(data, size, size);
    return 0;
}
