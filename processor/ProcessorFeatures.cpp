// The processor's SIMD level and the one chosen for the fast paths (GLOWMOTE_SIMD).

#include "processor/ProcessorFeatures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Finds the processor's best level, then lowers it to what the environment asks for.
// ChosenSimdLevel passes both to SimdLevelFromSetting and keeps the answer in a static, so later
// changes to the variable have no effect. The comparisons rely on the order of SimdLevel's values.
SimdLevel ProcessorSimdLevel() {
#if defined(GLOWMOTE_AVX2) && defined(GLOWMOTE_SSE2)
    static const SimdLevel level = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Sse2;
    }();
    return level;
#elif defined(GLOWMOTE_SSE2)
    return SimdLevel::Sse2; // the build requires it
#elif defined(GLOWMOTE_NEON)
    return SimdLevel::Neon;
#else
    return SimdLevel::Plain;
#endif
}

namespace {

bool IsArm(SimdLevel level) {
    return level == SimdLevel::Neon;
}

} // namespace

bool SimdLevelRuns(SimdLevel level, SimdLevel best) {
    // Neon has the highest value, so without the family test Avx2 <= Neon would pass on ARM.
    return level == SimdLevel::Plain || (IsArm(level) == IsArm(best) && level <= best);
}

SimdLevel NearestRunningSimdLevel(SimdLevel level, SimdLevel best) {
    if (SimdLevelRuns(level, best)) {
        return level;
    }
    // Avx2 with a best of Sse2 gives Sse2; Neon with a best of Avx2 gives Plain.
    return IsArm(level) == IsArm(best) ? best : SimdLevel::Plain;
}

SimdLevel SimdLevelFromSetting(const char* value, SimdLevel best) {
    if (value == nullptr) {
        return best;
    }
    for (const SimdLevel level :
         {SimdLevel::Plain, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Neon}) {
        if (std::strcmp(value, SimdLevelName(level)) == 0) {
            // Plain counts as not ARM, so without its exemption "plain" would be ignored where the
            // best is Neon.
            if (level != SimdLevel::Plain && IsArm(level) != IsArm(best)) {
                return best;
            }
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
    case SimdLevel::Avx2:
        return "avx2";
    case SimdLevel::Neon:
        return "neon";
    }
    return "plain"; // not reached: every level has its case above
}
