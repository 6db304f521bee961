// The pool walk, one particle at a time: the plain C++ and the SSE2 levels.

#include "fountain/ParticleWalk.h"

namespace particle_walk {

namespace {

template <class Steps> int32_t WalkEachSlot(const WalkContext& walk, const Steps& steps) {
    WalkBatch batch;
    for (TParticle& particle : walk.State.Particles) {
        WalkSlot(walk, steps, particle, batch);
    }
    HandOverRecords(walk, batch);
    return batch.Live;
}

} // namespace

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
