#pragma once

// The levels of the instruction sets, for tests that run at each of them.

#include "fountain/InstructionSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every level that has a table, lowest first, the plain one only if asked for; those the processor
// lacks too (a test skips them when UseLevel says no).
inline std::vector<SimdLevel> ListedLevels(bool withPlain) {
    std::vector<SimdLevel> levels;
    for (const InstructionSet* set : InstructionSets()) {
        if (withPlain || set->Level != SimdLevel::Plain) {
            levels.push_back(set->Level);
        }
    }
    return levels;
}

// Puts a level's table in use; false where the processor lacks the level.
inline bool UseLevel(SimdLevel level) {
    return UseInstructionSet(level) == level;
}

// Back to the level a run starts at.
inline void UseChosenLevel() {
    UseInstructionSet(ChosenSimdLevel());
}

inline std::string LevelTestName(const testing::TestParamInfo<SimdLevel>& info) {
    return SimdLevelName(info.param);
}
