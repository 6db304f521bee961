// The list of instruction sets, and the one choice among them.

#include "fountain/InstructionSet.h"

#include "drawing/BlendRect.h"

// Each defined in that level's walk file.
extern const InstructionSet PlainInstructionSet;
extern const InstructionSet Sse2InstructionSet;
extern const InstructionSet Avx2InstructionSet;
extern const InstructionSet NeonInstructionSet;

namespace {

// Lowest first within each family.
constexpr const InstructionSet* Sets[] = {&PlainInstructionSet, &Sse2InstructionSet,
                                          &Avx2InstructionSet, &NeonInstructionSet};

const InstructionSet& SetOf(SimdLevel level) {
    for (const InstructionSet* set : Sets) {
        if (set->Level == level) {
            return *set;
        }
    }
    return PlainInstructionSet;
}

const InstructionSet* Apply(const InstructionSet& set) {
    UseBlendKernels(set.Kernels);
    return &set;
}

const InstructionSet*& SetInUse() {
    static const InstructionSet* set = Apply(SetOf(ChosenSimdLevel()));
    return set;
}

} // namespace

std::span<const InstructionSet* const> InstructionSets() {
    return Sets;
}

const InstructionSet& InstructionSetInUse() {
    return *SetInUse();
}

SimdLevel UseInstructionSet(SimdLevel level) {
    SetInUse() = Apply(SetOf(NearestRunningSimdLevel(level, ProcessorSimdLevel())));
    return SetInUse()->Level;
}
