// The colour cycle: first colours, repicking the target and the approach.

#include "fountain/ColorCycle.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ColorCycleTest : public ::testing::Test {
  protected:
    std::unique_ptr<FountainState> State = std::make_unique<FountainState>();
    Settings Values;
    RandomGenerator Random;
};

TEST_F(ColorCycleTest, FirstColorsAreSixDrawsCurrentThenTarget) {
    Random.Seed(77);
    RandomGenerator reference;
    reference.Seed(77);
    PickFirstColors(*State, Random);
    // The list fixes the order of comparison, and each pass takes one draw from the reference, so
    // swapped channels or colours would fail.
    for (double channel :
         {State->CurrentColor.Red, State->CurrentColor.Green, State->CurrentColor.Blue,
          State->TargetColor.Red, State->TargetColor.Green, State->TargetColor.Blue}) {
        EXPECT_EQ(channel, reference.Random(255));
    }
    // Equal generator states show that exactly these six draws were made.
    EXPECT_EQ(Random.State, reference.State);
}

// Both sides are compared after rounding, with halves going to the even number: 10.5 becomes 10
// and matches 10, 11.5 becomes 12 and matches 12, but 30.5 becomes 30 and misses 31. One differing
// channel is enough to keep the target.
TEST_F(ColorCycleTest, TargetIsRepickedOnlyWhenEveryRoundedChannelMatches) {
    const struct {
        TColor Current;
        TColor Target;
        bool Repicked;
    } cases[] = {
        {{10, 20, 30}, {10, 20, 30}, true},    {{10.4, 20, 30}, {10, 20, 30}, true},
        {{10.5, 20, 30}, {10, 20, 30}, true}, // ties to even
        {{11.5, 20, 30}, {12, 20, 30}, true},  {{10.6, 20, 30}, {10, 20, 30}, false},
        {{10, 20, 30.5}, {10, 20, 31}, false}, {{10, 19.4, 30}, {10, 20, 30}, false},
    };
    for (const auto& c : cases) {
        State->CurrentColor = c.Current;
        State->TargetColor = c.Target;
        Random.Seed(5);
        RandomGenerator reference;
        reference.Seed(5);
        RepickTargetIfReached(*State, Random);
        if (c.Repicked) {
            EXPECT_EQ(State->TargetColor.Red, reference.Random(255));
            EXPECT_EQ(State->TargetColor.Green, reference.Random(255));
            EXPECT_EQ(State->TargetColor.Blue, reference.Random(255));
        } else {
            EXPECT_EQ(State->TargetColor.Red, c.Target.Red);
        }
        // Holds for both outcomes: three draws after a repick, none when the target is kept.
        EXPECT_EQ(Random.State, reference.State) << c.Current.Red;
        EXPECT_EQ(State->CurrentColor.Red, c.Current.Red);
    }
}

TEST_F(ColorCycleTest, ApproachStepsTowardTheTargetAndCanStall) {
    const struct {
        double Current;
        double Target;
        double Step;
        // Red after each of four successive frames; the colour is not reset between them.
        double FrameEnds[4];
    } cases[] = {
        {10, 12, 0.5, {10.5, 11, 11.5, 11.5}},
        {10, 12, 3, {10, 10, 10, 10}}, // overshoots to 13, taken back
        {12, 10, 3, {9, 9, 9, 9}},     // up to 12 and back down every frame
        {1, 0, 3, {-2, -2, -2, -2}},   // below 0, and stays
        {12, 12, 3, {12, 12, 12, 12}},
    };
    // A step that lands on the target is taken back like one that passes it: 11.5 + 0.5 = 12
    // returns to 11.5. That still rounds to 12, so RepickTargetIfReached would count it as
    // reached, whereas the case stuck at 10 never gets there. Nothing clamps at 0 either, so 1 - 3
    // stays at -2.
    for (const auto& c : cases) {
        // Step = ColorSpeed × FrameTime; green and blue run the same case independently.
        Values.ColorSpeed = c.Step / 2;
        State->FrameTime = 2;
        State->CurrentColor = {c.Current, c.Current, c.Current};
        State->TargetColor = {c.Target, c.Target, c.Target};
        for (double expected : c.FrameEnds) {
            ApproachTargetColor(*State, Values);
            EXPECT_DOUBLE_EQ(State->CurrentColor.Red, expected) << c.Current << " to " << c.Target;
            EXPECT_EQ(State->CurrentColor.Green, State->CurrentColor.Red);
            EXPECT_EQ(State->CurrentColor.Blue, State->CurrentColor.Red);
        }
    }
}

TEST_F(ColorCycleTest, ChannelsApproachIndependently) {
    Values.ColorSpeed = 1;
    State->FrameTime = 1;
    // One channel has to rise, one to fall and one is already at its target.
    State->CurrentColor = {10, 50, 30};
    State->TargetColor = {20, 40, 30};
    ApproachTargetColor(*State, Values);
    EXPECT_EQ(State->CurrentColor.Red, 11);
    EXPECT_EQ(State->CurrentColor.Green, 49);
    EXPECT_EQ(State->CurrentColor.Blue, 30);
}

} // namespace
