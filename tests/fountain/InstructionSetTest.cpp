// The one table per level: which one is in use, and that the blends take its kernels.
#include "drawing/BlendRect.h"
#include "fountain/InstructionSet.h"
#include "tests/support/InstructionSetLevels.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(InstructionSets, ListEveryLevelOnceWithItsOwnKernels) {
    std::set<SimdLevel> levels;
    std::set<const void*> kernels;
    for (const InstructionSet* set : InstructionSets()) {
        EXPECT_TRUE(levels.insert(set->Level).second) << SimdLevelName(set->Level);
        EXPECT_TRUE(kernels.insert(set->Kernels).second) << SimdLevelName(set->Level);
        EXPECT_NE(set->WalkPool, nullptr);
    }
    EXPECT_EQ(levels.count(SimdLevel::Plain), 1u);
}

TEST(InstructionSets, TheChosenOneIsInUseAndTheBlendsFollowIt) {
    EXPECT_EQ(InstructionSetInUse().Level, ChosenSimdLevel());
    EXPECT_EQ(BlendKernelsInUse(), InstructionSetInUse().Kernels);
}

// A level the processor lacks gives the best below it in its family, or plain across families;
// the walk and the kernels change together.
TEST(InstructionSets, UseTakesTheNearestLevelThatRuns) {
    const SimdLevel best = ProcessorSimdLevel();
    for (const SimdLevel level : ListedLevels(true)) {
        const SimdLevel used = UseInstructionSet(level);
        EXPECT_TRUE(SimdLevelRuns(used, best)) << SimdLevelName(level);
        if (SimdLevelRuns(level, best)) {
            EXPECT_EQ(used, level);
        } else if ((level == SimdLevel::Neon) != (best == SimdLevel::Neon)) {
            EXPECT_EQ(used, SimdLevel::Plain) << SimdLevelName(level);
        } else {
            EXPECT_EQ(used, best) << SimdLevelName(level);
        }
        EXPECT_EQ(InstructionSetInUse().Level, used);
        EXPECT_EQ(BlendKernelsInUse(), InstructionSetInUse().Kernels) << SimdLevelName(level);
    }
    UseChosenLevel();
}

} // namespace
