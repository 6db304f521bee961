// FloatSampleToInt16: floating-point samples as 16 bits, as FFmpeg's converter makes them.

#include "audio/SampleRounding.h"

#include <cmath>

int16_t FloatSampleToInt16(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int16_t>(
        std::lrint(std::fmax(-32768.0, std::fmin(32767.0, value * 32768.0))));
}
