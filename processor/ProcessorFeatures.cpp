#include "processor/ProcessorFeatures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

SimdLevel ProcessorSimdLevel() {
#if defined(__i386__) || defined(__x86_64__)
    static const SimdLevel level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) {
            return SimdLevel::Avx2;
        }
#if defined(__SSE2__)
        return SimdLevel::Sse2;
#else
        return __builtin_cpu_supports("sse2") ? SimdLevel::Sse2 : SimdLevel::Plain;
#endif
    }();
    return level;
#else
    return SimdLevel::Plain;
#endif
}

SimdLevel SimdLevelFromSetting(const char* value, SimdLevel best) {
    if (value == nullptr) {
        return best;
    }
    for (const SimdLevel level : {SimdLevel::Plain, SimdLevel::Sse2, SimdLevel::Avx2}) {
        if (std::strcmp(value, SimdLevelName(level)) == 0) {
            return std::min(level, best);
        }
    }
    return best;
}

SimdLevel ChosenSimdLevel() {
    static const SimdLevel level =
        SimdLevelFromSetting(std::getenv("GLOWMOTE_SIMD"), ProcessorSimdLevel());
    return level;
}

const char* SimdLevelName(SimdLevel level) {
    switch (level) {
    case SimdLevel::Plain:
        return "plain";
    case SimdLevel::Sse2:
        return "sse2";
    default:
        return "avx2";
    }
}
