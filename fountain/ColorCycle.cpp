// The launch colour's cycle: picking colours and gliding from the current one to the target.

#include "fountain/ColorCycle.h"

#include "fountain/Round.h"

namespace {

void PickColor(TColor& color, RandomGenerator& random) {
    color.Red = random.Random(255);
    color.Green = random.Random(255);
    color.Blue = random.Random(255);
}

void ApproachChannel(double& current, double target, double step) {
    if (Round(target) > Round(current)) {
        current = current + step;
    }
    // Tests the value just moved: an upward step that overshoots is taken back in the same frame.
    if (Round(target) < Round(current)) {
        current = current - step;
    }
}

} // namespace

void PickFirstColors(FountainState& state, RandomGenerator& random) {
    PickColor(state.CurrentColor, random);
    PickColor(state.TargetColor, random);
}

void RepickTargetIfReached(FountainState& state, RandomGenerator& random) {
    const TColor& current = state.CurrentColor;
    const TColor& target = state.TargetColor;
    if (Round(current.Red) == Round(target.Red) && Round(current.Green) == Round(target.Green) &&
        Round(current.Blue) == Round(target.Blue)) {
        PickColor(state.TargetColor, random);
    }
}

void ApproachTargetColor(FountainState& state, const Settings& settings) {
    const double step = settings.ColorSpeed * state.FrameTime;
    ApproachChannel(state.CurrentColor.Red, state.TargetColor.Red, step);
    ApproachChannel(state.CurrentColor.Green, state.TargetColor.Green, step);
    ApproachChannel(state.CurrentColor.Blue, state.TargetColor.Blue, step);
}
