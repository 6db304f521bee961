// The one table per level: which one is in use, and that the blends take its kernels.
#include "drawing/BlendRect.h"
#include "fountain/InstructionSet.h"
#include "tests/support/InstructionSetLevels.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// An insert's second is false for a value already in the set, so two entries sharing a level or a
// kernel table's address fail here.
TEST(InstructionSets, ListEveryLevelOnceWithItsOwnKernels) {
    std::set<SimdLevel> levels;
    std::set<const void*> kernels;
    for (const InstructionSet* set : InstructionSets()) {
        EXPECT_TRUE(levels.insert(set->Level).second) << SimdLevelName(set->Level);
        EXPECT_TRUE(kernels.insert(set->Kernels).second) << SimdLevelName(set->Level);
        EXPECT_NE(set->WalkPool, nullptr);
        EXPECT_NE(set->WalkPoolPart, nullptr);
    }
    EXPECT_EQ(levels.count(SimdLevel::Plain), 1u);
}

// Holds only while no earlier test has left another level selected.
TEST(InstructionSets, TheChosenOneIsInUseAndTheBlendsFollowIt) {
    EXPECT_EQ(InstructionSetInUse().Level, ChosenSimdLevel());
    EXPECT_EQ(BlendKernelsInUse(), InstructionSetInUse().Kernels);
}

// The walk and the kernels change together.
TEST(InstructionSets, UseTakesTheNearestLevelThatRuns) {
    for (const SimdLevel level : ListedLevels(true)) {
        const SimdLevel used = UseInstructionSet(level);
        // The level asked for may be one this processor cannot run, so the expected result is
        // worked out from the processor's level too.
        EXPECT_EQ(used, NearestRunningSimdLevel(level, ProcessorSimdLevel()))
            << SimdLevelName(level);
        EXPECT_EQ(InstructionSetInUse().Level, used);
        EXPECT_EQ(BlendKernelsInUse(), InstructionSetInUse().Kernels) << SimdLevelName(level);
    }
    // The selection outlives the test, so without this later tests would run at the loop's last
    // level.
    UseChosenLevel();
}

} // namespace
