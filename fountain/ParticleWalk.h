#pragma once

// Internal to the pool walk: what its levels share, each in a file of its own with its
// InstructionSet (ParticleWalk.cpp, one particle at a time in plain C++; ParticleWalkSse2.cpp and
// ParticleWalkNeon.cpp, one at a time with SSE2 or NEON; ParticleWalkAvx2.cpp, four at a time
// with AVX2).

#include "fountain/FountainCanvas.h"
#include "fountain/FountainState.h"
#include "fountain/ParticleDrawing.h"
#include "fountain/ParticlePool.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"
#include "processor/ProcessorFeatures.h"

#include <cstddef>
#if defined(GLOWMOTE_SSE2)
#include <emmintrin.h>
#endif

namespace particle_walk {

inline constexpr double SurfaceWidth = 400;
inline constexpr double SurfaceHeight = 300;
inline constexpr double SmallestLaunchSize = 80;
inline constexpr double SmallestLiveSize = 50;
inline constexpr size_t ParticleBatchSize =
    256; // particles handed to the canvas at a time, at most

// The edge tests one after another, as the rule reads: the general path.
void TurnAtEdgesInSequence(TParticle& p, double inset, double bounceDivisor);

// X and Y, VX and VY are moved as pairs.
static_assert(offsetof(TParticle, Y) == offsetof(TParticle, X) + sizeof(double));
static_assert(offsetof(TParticle, VY) == offsetof(TParticle, VX) + sizeof(double));

// What every particle of a frame is moved by, worked out once per frame.
struct FrameMotion {
    double Time;        // FrameTime
    double GravityStep; // Gravity × FrameTime
    double Divisor;     // BounceDivisor
    double SizeStep;    // SizeDecay × FrameTime
};

inline FrameMotion MotionOf(double frameTime, const Settings& settings) {
    return FrameMotion{frameTime, settings.Gravity * frameTime, settings.BounceDivisor,
                       settings.SizeDecay * frameTime};
}

// The rule as it reads, in plain C++: the move with the speeds from before this frame's gravity,
// the turns at the edges (speeds turn only while pointing outward, and the position is never
// corrected, so a particle may stay beyond an edge for a few frames while it turns back; the
// right and bottom edges lie Size / 25 inside the surface), the shrinking and the retirement.
inline void UpdatePlain(TParticle& p, const FrameMotion& motion) {
    p.X = p.X + p.VX * motion.Time;
    p.Y = p.Y + p.VY * motion.Time;
    p.VY = p.VY + motion.GravityStep;
    TurnAtEdgesInSequence(p, p.Size / 25, motion.Divisor);
    p.Size = p.Size - motion.SizeStep;
    if (p.Size < SmallestLiveSize) {
        p.Alive = 0;
    }
}

// The plain level's steps for one live particle.
struct PlainSteps {
    FrameMotion Motion;

    bool Write(const TParticle& particle, ParticlePasses& record) const {
        return WriteParticlePassesGuarded(particle, record);
    }
    void Move(TParticle& particle) const { UpdatePlain(particle, Motion); }
};

#if defined(GLOWMOTE_SSE2)

// A frame's motion in both lanes of SSE2 vectors, made once per walk.
struct MotionLanes {
    __m128d Time;
    __m128d GravityStep;
    __m128d Divisor;
    double SizeStep;

    static MotionLanes Of(const FrameMotion& motion) {
        return MotionLanes{_mm_set1_pd(motion.Time), _mm_set1_pd(motion.GravityStep),
                           _mm_set1_pd(motion.Divisor), motion.SizeStep};
    }
};

// Particles resting on the bottom edge turn there in no pattern a branch predictor could learn,
// so the tests run without branches: X in the low lane, Y in the high one. A lane that turns at
// its far edge moves inward and so cannot turn at its near edge as well, unless it lies beyond
// both (only a particle wider than the surface can): one division serves both tests, and that
// case takes the general path. Divisions of lanes that do not turn are thrown away; their flags
// end with the frame step's floating-point environment.
inline void Update(TParticle& particle, const MotionLanes& motion) {
    TParticle& p = particle;
    const __m128d speed = _mm_loadu_pd(&p.VX);
    // The move uses the speeds from before this frame's gravity.
    const __m128d position = _mm_add_pd(_mm_loadu_pd(&p.X), _mm_mul_pd(speed, motion.Time));
    const __m128d pulled = _mm_move_sd(_mm_add_pd(speed, motion.GravityStep), speed);
    _mm_storeu_pd(&p.X, position);
    // Speeds turn only while pointing outward, and the position is never corrected, so a particle
    // may stay beyond an edge for a few frames while it turns back. The right and bottom edges
    // lie Size / 25 inside the surface.
    const double inset = p.Size / 25;
    const __m128d zero = _mm_setzero_pd();
    const __m128d farEdge = _mm_sub_pd(_mm_set_pd(SurfaceHeight, SurfaceWidth), _mm_set1_pd(inset));
    const __m128d turnAtFar =
        _mm_and_pd(_mm_cmpge_pd(position, farEdge), _mm_cmpgt_pd(pulled, zero));
    const __m128d beyondNear = _mm_cmple_pd(position, zero);
    if (_mm_movemask_pd(_mm_and_pd(turnAtFar, beyondNear)) != 0) [[unlikely]] {
        _mm_storeu_pd(&p.VX, pulled);
        TurnAtEdgesInSequence(p, inset, _mm_cvtsd_f64(motion.Divisor));
    } else {
        const __m128d turn =
            _mm_or_pd(turnAtFar, _mm_and_pd(beyondNear, _mm_cmplt_pd(pulled, zero)));
        const __m128d turned = _mm_div_pd(_mm_xor_pd(pulled, _mm_set1_pd(-0.0)), motion.Divisor);
        _mm_storeu_pd(&p.VX, _mm_or_pd(_mm_and_pd(turn, turned), _mm_andnot_pd(turn, pulled)));
    }
    p.Size = p.Size - motion.SizeStep;
    if (p.Size < SmallestLiveSize) {
        p.Alive = 0;
    }
}

// The SSE2 level's steps for one live particle, with their constants made once per walk.
struct Sse2Steps {
    particle_drawing::InRangeConstants Constants;
    MotionLanes Motion;

    static Sse2Steps For(const FrameMotion& motion) {
        return Sse2Steps{particle_drawing::InRangeConstants::Make(), MotionLanes::Of(motion)};
    }
    bool Write(const TParticle& particle, ParticlePasses& record) const {
        return WriteParticlePasses(particle, record, Constants);
    }
    void Move(TParticle& particle) const { Update(particle, Motion); }
};

#endif

// What every slot of one walk needs. The particles' records wait in `Records` (on the walk's
// stack) until the batch is full, then go to the canvas in their order. The walk of a part visits
// the slots [First, End), both multiples of PartAlignment, and notes its free slots in `Free`
// (`Random` may then be null); the walk of the whole pool launches into them.
struct WalkContext {
    FountainState& State;
    const Settings& Values;
    RandomGenerator* Random;
    FountainCanvas& Canvas;
    ParticlePasses* Records;
    FrameMotion Motion;
    size_t First = 0;
    size_t End = ParticleCount;
    FreeSlots* Free = nullptr;
};

// The records waiting, and the live particles counted so far (after their move).
struct WalkBatch {
    size_t Count = 0;
    int32_t Live = 0;
};

inline void HandOverRecords(const WalkContext& walk, WalkBatch& batch) {
    if (batch.Count != 0) {
        walk.Canvas.DrawParticles(std::span<const ParticlePasses>(walk.Records, batch.Count));
        batch.Count = 0;
    }
}

inline void MakeRoomForRecords(const WalkContext& walk, WalkBatch& batch, size_t room) {
    if (batch.Count > ParticleBatchSize - room) [[unlikely]] {
        HandOverRecords(walk, batch);
    }
}

// One slot, as the rule reads: a live particle is drawn and then updated; a free slot is launched
// into while SpawnBudget lasts. No free list: the walk itself finds the free slots, so launches
// fill the lowest indices. In a part (InPart, the walk's own code, so that the walk in one piece
// stays as it was) the free slot is noted instead.
template <bool InPart, class Steps>
inline void WalkSlot(const WalkContext& walk, const Steps& steps, TParticle& particle,
                     WalkBatch& batch) {
    if (particle.Alive != 0) {
        MakeRoomForRecords(walk, batch, 1);
        batch.Count += steps.Write(particle, walk.Records[batch.Count]);
        steps.Move(particle);
        batch.Live += particle.Alive != 0;
    } else if constexpr (InPart) {
        FreeSlots& free = *walk.Free;
        if (free.Count < free.Wanted) {
            free.Slots[free.Count++] = static_cast<int32_t>(&particle - walk.State.Particles);
        }
    } else if (walk.State.SpawnBudget > 0) {
        LaunchParticle(particle, walk.State, walk.Values, *walk.Random);
        ++batch.Live;
    }
}

// Whether the free slots met from here on are of no use: nothing left to launch (or to note).
template <bool InPart> inline bool FreeSlotsDone(const WalkContext& walk) {
    if constexpr (InPart) {
        return walk.Free->Count >= walk.Free->Wanted;
    } else {
        return walk.State.SpawnBudget <= 0;
    }
}

// Every slot (of the part) one at a time with a level's steps; returns the live particles after
// the walk.
template <bool InPart, class Steps>
int32_t WalkEachSlot(const WalkContext& walk, const Steps& steps) {
    WalkBatch batch;
    if constexpr (InPart) {
        TParticle* const particles = walk.State.Particles;
        const size_t end = walk.End;
        for (size_t slot = walk.First; slot < end; ++slot) {
            WalkSlot<true>(walk, steps, particles[slot], batch);
        }
    } else {
        for (TParticle& particle : walk.State.Particles) {
            WalkSlot<false>(walk, steps, particle, batch);
        }
    }
    HandOverRecords(walk, batch);
    return batch.Live;
}

// The walks every level falls back to where the build lacks its instruction set (each returns the
// live particles after it): one particle at a time in plain C++, and with SSE2 (which is the plain
// walk where the build has no SSE2), of the whole pool and of a part. The SSE2 steps also take the
// AVX2 walk's leftover slots.
int32_t WalkPoolPlain(const WalkContext& walk);
int32_t WalkPoolSse2(const WalkContext& walk);
int32_t WalkPoolPartPlain(const WalkContext& walk);
int32_t WalkPoolPartSse2(const WalkContext& walk);

} // namespace particle_walk
