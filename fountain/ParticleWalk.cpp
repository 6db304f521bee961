#include "fountain/ParticleWalk.h"

namespace particle_walk {

void WalkPoolSse2(const WalkContext& walk) {
    const particle_drawing::PlainConstants constants = particle_drawing::PlainConstants::Make();
    size_t passCount = 0;
    for (TParticle& particle : walk.State.Particles) {
        WalkSlot(walk, constants, particle, passCount);
    }
    HandOverPasses(walk, passCount);
}

} // namespace particle_walk
