// The frame step: the clock, the level, the drift's sway, the pool's walk and the drawing.

#include "fountain/FrameStep.h"

#include "fountain/ColorCycle.h"
#include "fountain/ParticlePool.h"

#include <cfenv>

namespace {

constexpr double MillisecondsPerSecond = 1000;
constexpr double TickRange = 4294967296.0; // the 32-bit counter wraps here
constexpr double DriftBound = 10;
constexpr int32_t LevelSamplingFrames = 7;

void AdvanceClock(FountainState& state, uint32_t tick) {
    const double now = tick;
    double elapsed = now - state.LastTick;
    // The counter wrapped since the last frame: the true elapsed time is the unsigned difference.
    if (elapsed < 0) {
        elapsed = elapsed + TickRange;
    }
    state.FrameTime = elapsed / MillisecondsPerSecond * TimeScale;
    state.LastTick = now;
}

// Drift is never clamped: it overshoots the bound for one frame, then runs back.
void SwayDrift(Settings& settings, double frameTime) {
    settings.Drift = settings.Drift + settings.DriftRate * frameTime;
    if (settings.Drift < -DriftBound && settings.DriftRate < 0) {
        settings.DriftRate = -settings.DriftRate;
    }
    if (settings.Drift > DriftBound && settings.DriftRate > 0) {
        settings.DriftRate = -settings.DriftRate;
    }
}

// Seven frames fold one sample each into the average; the eighth latches it and reads nothing.
void FollowLevel(FountainState& state, uint8_t levelSample) {
    if (state.LevelFrameCount >= LevelSamplingFrames) {
        state.LevelFrameCount = 0;
        state.LevelLatched = state.LevelAverage;
    } else {
        state.LevelAverage = (levelSample + state.LevelAverage) / 2;
        state.LevelFrameCount = state.LevelFrameCount + 1;
    }
}

// The host's floating-point environment is not ours: it may round another way (a run must not
// depend on it, and Round relies on rounding to nearest) or trap on the infinities and NaNs that
// odd settings produce. The frame step runs under the default one (nearest, nothing traps) and
// hands the host's back untouched, flags included.
class DefaultFloatingPoint {
  public:
    DefaultFloatingPoint() {
        // Saves the host's environment and masks every trap; then rounding to nearest. (MinGW's
        // FE_DFL_ENV leaves the SSE rounding mode as it was, so it is set explicitly.)
        std::feholdexcept(&host_);
        std::fesetround(FE_TONEAREST);
    }
    ~DefaultFloatingPoint() { std::fesetenv(&host_); }
    DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
    DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

  private:
    std::fenv_t host_;
};

} // namespace

void StartFountain(FountainState& state, RandomGenerator& random, uint32_t seed, uint32_t tick) {
    random.Seed(seed);
    PickFirstColors(state, random);
    state.LastTick = tick;
}

int32_t FrameStep(FountainState& state, Settings& settings, RandomGenerator& random, uint32_t tick,
                  uint8_t levelSample, FountainCanvas& canvas, PoolWalker* walker) {
    const DefaultFloatingPoint floatingPoint;
    AdvanceClock(state, tick);
    SwayDrift(settings, state.FrameTime);
    RepickTargetIfReached(state, random);
    state.SpawnBudget = SpawnPerFrame;
    FollowLevel(state, levelSample);
    const int32_t live = walker != nullptr ? walker->WalkPool(state, settings, random, canvas)
                                           : WalkPool(state, settings, random, canvas);
    canvas.Present();
    canvas.Clear();
    ApproachTargetColor(state, settings);
    return live;
}
