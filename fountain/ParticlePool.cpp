#include "fountain/ParticlePool.h"

#include "fountain/ParticleDrawing.h"
#include "fountain/Round.h"

#include <cstddef>
#include <emmintrin.h>

namespace {

constexpr double SurfaceWidth = 400;
constexpr double SurfaceHeight = 300;
constexpr double SmallestLaunchSize = 80;
constexpr double SmallestLiveSize = 50;

} // namespace

void LaunchParticle(TParticle& particle, FountainState& state, const Settings& settings,
                    RandomGenerator& random) {
    particle.Alive = 1;
    particle.Size = state.LevelLatched;
    if (particle.Size < SmallestLaunchSize) {
        particle.Size = SmallestLaunchSize;
    }
    particle.X = SurfaceWidth / 2 - particle.Size / 50;
    particle.Y = SurfaceHeight - particle.Size / 25;
    particle.VX = (random.Random(31) - 15) / 10.0 + settings.Drift;
    particle.VY = (random.Random(41) - 20) / 10.0 - particle.Size / 25;
    particle.Red = RoundToInt32(state.CurrentColor.Red);
    particle.Green = RoundToInt32(state.CurrentColor.Green);
    particle.Blue = RoundToInt32(state.CurrentColor.Blue);
    particle.Style = settings.SpriteStyle == 3 ? random.Random(2) : settings.SpriteStyle;
    state.SpawnBudget = state.SpawnBudget - 1;
}

namespace {

// The edge tests one after another, as the rule reads: the general path.
void TurnAtEdgesInSequence(TParticle& p, double inset, double bounceDivisor) {
    if (p.X >= SurfaceWidth - inset && p.VX > 0) {
        p.VX = -p.VX / bounceDivisor;
    }
    if (p.X <= 0 && p.VX < 0) {
        p.VX = -p.VX / bounceDivisor;
    }
    if (p.Y >= SurfaceHeight - inset && p.VY > 0) {
        p.VY = -p.VY / bounceDivisor;
    }
    if (p.Y <= 0 && p.VY < 0) {
        p.VY = -p.VY / bounceDivisor;
    }
}

// X and Y, VX and VY are moved as pairs.
static_assert(offsetof(TParticle, Y) == offsetof(TParticle, X) + sizeof(double));
static_assert(offsetof(TParticle, VY) == offsetof(TParticle, VX) + sizeof(double));

// What every particle of a frame is moved by, worked out once per frame.
struct FrameMotion {
    __m128d Time;        // FrameTime in both lanes
    __m128d GravityStep; // Gravity × FrameTime in both lanes
    __m128d Divisor;     // BounceDivisor in both lanes
    double SizeStep;     // SizeDecay × FrameTime
};

FrameMotion MotionOf(double frameTime, const Settings& settings) {
    return FrameMotion{_mm_set1_pd(frameTime), _mm_set1_pd(settings.Gravity * frameTime),
                       _mm_set1_pd(settings.BounceDivisor), settings.SizeDecay * frameTime};
}

// Particles resting on the bottom edge turn there in no pattern a branch predictor could learn,
// so the tests run without branches: X in the low lane, Y in the high one. A lane that turns at
// its far edge moves inward and so cannot turn at its near edge as well, unless it lies beyond
// both (only a particle wider than the surface can): one division serves both tests, and that
// case takes the general path. Divisions of lanes that do not turn are thrown away; their flags
// end with the frame step's floating-point environment.
inline void Update(TParticle& particle, const FrameMotion& motion) {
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

} // namespace

void UpdateParticle(TParticle& particle, double frameTime, const Settings& settings) {
    Update(particle, MotionOf(frameTime, settings));
}

void WalkPool(FountainState& state, const Settings& settings, RandomGenerator& random,
              FountainCanvas& canvas) {
    const FrameMotion motion = MotionOf(state.FrameTime, settings);
    // No free list: the walk itself finds the free slots, so launches fill the lowest indices.
    for (TParticle& particle : state.Particles) {
        if (particle.Alive != 0) {
            DrawParticle(particle, canvas);
            Update(particle, motion);
        } else if (state.SpawnBudget > 0) {
            LaunchParticle(particle, state, settings, random);
        }
    }
}
