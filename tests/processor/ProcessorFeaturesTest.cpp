// The SIMD level setting: it lowers the level, never raises it, and ignores the unknown.

#include "processor/ProcessorFeatures.h"

#include <gtest/gtest.h>

namespace {

// GLOWMOTE_SIMD lowers the level and never raises it; anything else leaves the processor's best.
TEST(SimdLevelFromSetting, LowersNeverRaisesAndIgnoresTheUnknown) {
    // Each row gives the setting's text, the best level on hand and the level to come out. "avx2"
    // on Sse2 stays Sse2, since a setting cannot raise. "sse2 " with its trailing blank leaves
    // Avx2, so the text must match exactly.
    const struct {
        const char* Value;
        SimdLevel Best;
        SimdLevel Expected;
    } cases[] = {
        {nullptr, SimdLevel::Avx2, SimdLevel::Avx2},
        {"sse2", SimdLevel::Avx2, SimdLevel::Sse2},
        {"plain", SimdLevel::Avx2, SimdLevel::Plain},
        {"avx2", SimdLevel::Avx2, SimdLevel::Avx2},
        {"avx2", SimdLevel::Sse2, SimdLevel::Sse2},
        {"sse2", SimdLevel::Plain, SimdLevel::Plain},
        {"", SimdLevel::Sse2, SimdLevel::Sse2},
        {"AVX2", SimdLevel::Sse2, SimdLevel::Sse2},
        {"avx512", SimdLevel::Avx2, SimdLevel::Avx2},
        {"sse2 ", SimdLevel::Avx2, SimdLevel::Avx2},
        // The other family's levels are unknown here.
        {"neon", SimdLevel::Neon, SimdLevel::Neon},
        {"plain", SimdLevel::Neon, SimdLevel::Plain},
        {"sse2", SimdLevel::Neon, SimdLevel::Neon},
        {"avx2", SimdLevel::Neon, SimdLevel::Neon},
        {"neon", SimdLevel::Avx2, SimdLevel::Avx2},
        {"neon", SimdLevel::Plain, SimdLevel::Plain},
    };
    for (const auto& c : cases) {
        // Streaming a null char pointer is undefined, so the unset case gets a word of its own.
        EXPECT_EQ(SimdLevelFromSetting(c.Value, c.Best), c.Expected)
            << (c.Value != nullptr ? c.Value : "(unset)") << " on " << SimdLevelName(c.Best);
    }
}

TEST(ChosenSimdLevel, IsNeverAboveTheProcessors) {
    // Asked through SimdLevelRuns rather than by comparing values, because levels of different
    // families have no order between them.
    EXPECT_TRUE(SimdLevelRuns(ChosenSimdLevel(), ProcessorSimdLevel()));
#if defined(GLOWMOTE_NEON)
    // A NEON build has one possible answer, and so has a build with neither family; an SSE2 build
    // is left open.
    EXPECT_EQ(ProcessorSimdLevel(), SimdLevel::Neon);
#elif !defined(GLOWMOTE_SSE2)
    EXPECT_EQ(ProcessorSimdLevel(), SimdLevel::Plain);
#endif
}

TEST(SimdLevelRuns, PlainEverywhereOthersUpToTheBestOfTheirFamily) {
    // The first argument is the level wanted, the second the best one the processor has. Avx2
    // includes Sse2 but not the reverse, and the families do not run each other's levels.
    EXPECT_TRUE(SimdLevelRuns(SimdLevel::Plain, SimdLevel::Neon));
    EXPECT_TRUE(SimdLevelRuns(SimdLevel::Sse2, SimdLevel::Avx2));
    EXPECT_FALSE(SimdLevelRuns(SimdLevel::Avx2, SimdLevel::Sse2));
    EXPECT_FALSE(SimdLevelRuns(SimdLevel::Sse2, SimdLevel::Neon));
    EXPECT_FALSE(SimdLevelRuns(SimdLevel::Neon, SimdLevel::Avx2));
    EXPECT_FALSE(SimdLevelRuns(SimdLevel::Neon, SimdLevel::Plain));
}

TEST(NearestRunningSimdLevel, TheBestOfTheFamilyOrPlainAcrossFamilies) {
    // A setting of a foreign family is ignored, but a level asked for here falls to Plain: Neon on
    // Avx2 gives Plain, while the setting "neon" on Avx2 keeps Avx2. Within a family the lower of
    // the two wins.
    const struct {
        SimdLevel Level;
        SimdLevel Best;
        SimdLevel Expected;
    } cases[] = {
        {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Sse2},
        {SimdLevel::Avx2, SimdLevel::Sse2, SimdLevel::Sse2},
        {SimdLevel::Avx2, SimdLevel::Plain, SimdLevel::Plain},
        {SimdLevel::Neon, SimdLevel::Neon, SimdLevel::Neon},
        {SimdLevel::Neon, SimdLevel::Avx2, SimdLevel::Plain},
        {SimdLevel::Avx2, SimdLevel::Neon, SimdLevel::Plain},
        {SimdLevel::Plain, SimdLevel::Neon, SimdLevel::Plain},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NearestRunningSimdLevel(c.Level, c.Best), c.Expected)
            << SimdLevelName(c.Level) << " on " << SimdLevelName(c.Best);
    }
}

} // namespace
