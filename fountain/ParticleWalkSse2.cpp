// The pool walk with SSE2, one particle at a time: the SSE2 level (WebAssembly SIMD in the page).

#include "fountain/ParticleWalk.h"

#include "drawing/BlendKernels.h"
#include "fountain/InstructionSet.h"

int32_t particle_walk::WalkPoolSse2(const WalkContext& walk) {
#if defined(GLOWMOTE_SSE2)
    return WalkEachSlot<false>(walk, Sse2Steps::For(walk.Motion));
#else
    return WalkPoolPlain(walk);
#endif
}

int32_t particle_walk::WalkPoolPartSse2(const WalkContext& walk) {
#if defined(GLOWMOTE_SSE2)
    return WalkEachSlot<true>(walk, Sse2Steps::For(walk.Motion));
#else
    return WalkPoolPartPlain(walk);
#endif
}

extern const InstructionSet Sse2InstructionSet;
const InstructionSet Sse2InstructionSet{SimdLevel::Sse2, particle_walk::WalkPoolSse2,
                                        particle_walk::WalkPoolPartSse2,
                                        &blend_kernels::Sse2Kernels};
