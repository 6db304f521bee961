// The pool walk, one particle at a time: the plain C++ and the SSE2 levels.

#include "fountain/ParticleWalk.h"

namespace particle_walk {

int32_t WalkPoolPlain(const WalkContext& walk) {
    return WalkEachSlot(walk, PlainSteps{walk.Motion});
}

int32_t WalkPoolSse2(const WalkContext& walk) {
#if defined(GLOWMOTE_SSE2)
    return WalkEachSlot(walk, Sse2Steps::For(walk.Motion));
#else
    return WalkPoolPlain(walk);
#endif
}

} // namespace particle_walk
