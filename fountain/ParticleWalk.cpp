// The pool walk in plain C++, one particle at a time: the plain level.

#include "fountain/ParticleWalk.h"

#include "drawing/BlendKernels.h"
#include "fountain/InstructionSet.h"

int32_t particle_walk::WalkPoolPlain(const WalkContext& walk) {
    return WalkEachSlot<false>(walk, PlainSteps{walk.Motion});
}

int32_t particle_walk::WalkPoolPartPlain(const WalkContext& walk) {
    return WalkEachSlot<true>(walk, PlainSteps{walk.Motion});
}

extern const InstructionSet PlainInstructionSet;
const InstructionSet PlainInstructionSet{SimdLevel::Plain, particle_walk::WalkPoolPlain,
                                         particle_walk::WalkPoolPartPlain,
                                         &blend_kernels::PlainKernels};
