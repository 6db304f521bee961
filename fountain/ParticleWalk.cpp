// The pool walk, one particle at a time: the plain C++ and the SSE2 levels.

#include "fountain/ParticleWalk.h"

namespace particle_walk {

namespace {

template <class Steps> void WalkEachSlot(const WalkContext& walk, const Steps& steps) {
    size_t passCount = 0;
    for (TParticle& particle : walk.State.Particles) {
        WalkSlot(walk, steps, particle, passCount);
    }
    HandOverPasses(walk, passCount);
}

} // namespace

void WalkPoolPlain(const WalkContext& walk) {
    WalkEachSlot(walk, PlainSteps{walk.Motion});
}

void WalkPoolSse2(const WalkContext& walk) {
#if defined(GLOWMOTE_SSE2)
    WalkEachSlot(walk, Sse2Steps::For(walk.Motion));
#else
    WalkPoolPlain(walk);
#endif
}

} // namespace particle_walk
