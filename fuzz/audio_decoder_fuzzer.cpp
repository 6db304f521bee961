// libFuzzer target for the renderer's audio reader over FFmpeg's libraries: any bytes must give
// samples or one line of error, without a fault.
#include "fuzz/AudioFuzzChecks.h"
#include "tools/render/ffmpeg/AudioDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Audio audio;
    std::string error, warning;
    const bool read = DecodeAudioBytes(data, size, audio, error, warning);
    CheckAudioResult(read, audio, error, warning);
    return 0;
}
