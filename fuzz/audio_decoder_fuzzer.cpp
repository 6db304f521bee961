// libFuzzer target for the renderer's audio reader over FFmpeg's libraries: any bytes must give
// samples or one line of error, without a fault.
#include "tools/render/AudioDecoder.h"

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
    if (DecodeAudioBytes(data, size, audio, error, warning)) {
        Check(audio.Channels == 1 || audio.Channels == 2);
        Check(audio.SampleRate > 0);
        Check(audio.FrameCount() > 0);
        Check(audio.Samples.size() == audio.FrameCount() * audio.Channels);
    } else {
        Check(!error.empty() && error.find('\n') == std::string::npos);
    }
    Check(warning.find('\n') == std::string::npos);
    return 0;
}
