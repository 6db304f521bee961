// The frame step: start, frame time, drift, level and what a frame draws.

#include "tests/fountain/FountainDigest.h"
#include "tests/fountain/FountainFixture.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

class FrameStepTest : public FountainFixture {};

TEST_F(FrameStepTest, StartSeedsPicksSixColorsAndRecordsTheTick) {
    Tick = 123456;
    StartRun(42);
    // A second generator with the same seed replays the draws, so the order of the six
    // expectations below is part of the test: current red, green, blue, then the target's three.
    RandomGenerator reference;
    reference.Seed(42);
    EXPECT_EQ(State->CurrentColor.Red, reference.Random(255));
    EXPECT_EQ(State->CurrentColor.Green, reference.Random(255));
    EXPECT_EQ(State->CurrentColor.Blue, reference.Random(255));
    EXPECT_EQ(State->TargetColor.Red, reference.Random(255));
    EXPECT_EQ(State->TargetColor.Green, reference.Random(255));
    EXPECT_EQ(State->TargetColor.Blue, reference.Random(255));
    // Equal states mean that the start drew nothing beyond those six numbers.
    EXPECT_EQ(Random.State, reference.State);
    EXPECT_EQ(State->LastTick, 123456.0);
}

TEST_F(FrameStepTest, FrameTimeIsElapsedThirtiethsAlsoAcrossTheCounterWrap) {
    // FrameTime is the elapsed milliseconds / 1000 × 30, so 500 ms gives 15 and 1 ms gives 0.03.
    // The last case goes almost all the way round the counter: from 1 it ends on 0, and still
    // counts as 4294967295 ms forward rather than 1 ms back.
    const struct {
        uint32_t StartTick;
        uint32_t Elapsed;
        double FrameTime;
    } cases[] = {
        {100000, 500, 15},
        {100000, 0, 0},
        {100000, 1000, 30},
        {0, 1, 0.03},
        {4294967000u, 500, 15}, // the counter passes 2^32 and reads 204
        {4294967295u, 1, 0.03}, // reads 0
        {1, 4294967295u, 4294967295.0 / 1000 * 30},
    };
    for (const auto& c : cases) {
        Tick = c.StartTick;
        // The same State is restarted for each case, which sets LastTick to that case's start
        // before the frame is measured.
        StartRun();
        Frame(c.Elapsed);
        EXPECT_DOUBLE_EQ(State->FrameTime, c.FrameTime) << c.StartTick << " + " << c.Elapsed;
        // The cast wraps the expected sum as the counter does: 4294967000 + 500 is recorded as
        // 204, not as 4294967500.
        EXPECT_EQ(State->LastTick,
                  static_cast<double>(static_cast<uint32_t>(c.StartTick + c.Elapsed)));
    }
}

TEST_F(FrameStepTest, DriftSwaysToTwelveAndBackToMinusTwelve) {
    StartRun();
    // A frame of 1000 ms has a FrameTime of 30, so a rate of 0.1 moves the drift by 3. The rate
    // changes sign in the same frame that reaches a bound: the fourth frame ends with a drift of
    // 12 and a rate of -0.1, and the fifth is already back at 9.
    const double drifts[] = {3, 6, 9, 12, 9, 6, 3, 0, -3, -6, -9, -12, -9, -6};
    const double rates[] = {0.1,  0.1,  0.1,  -0.1, -0.1, -0.1, -0.1,
                            -0.1, -0.1, -0.1, -0.1, 0.1,  0.1,  0.1};
    for (int frame = 0; frame < 14; ++frame) {
        Frame(1000);
        // The drift is a running sum of inexact steps and gets a tolerance; the rate merely
        // changes sign and is compared exactly.
        EXPECT_NEAR(Values.Drift, drifts[frame], 1e-9) << "frame " << frame;
        EXPECT_EQ(Values.DriftRate, rates[frame]) << "frame " << frame;
    }
}

TEST_F(FrameStepTest, ZeroDriftRateLeavesDriftOutsideTheBounds) {
    // 25 lies well past the bound of 12. With no rate there is no step, and nothing pulls the
    // drift back inside.
    Values.Drift = 25;
    Values.DriftRate = 0;
    StartRun();
    for (int frame = 0; frame < 5; ++frame) {
        Frame(1000);
    }
    EXPECT_EQ(Values.Drift, 25);
    EXPECT_EQ(Values.DriftRate, 0);
}

TEST_F(FrameStepTest, LevelFoldsSevenSamplesThenLatchesWithoutReading) {
    StartRun();
    // Each sample is averaged with the previous result: (200 + 0) / 2 = 100, then (200 + 100) / 2
    // = 150, and so on. All the values are exact in binary, so they can be compared without a
    // tolerance.
    const double averages[] = {100, 150, 175, 187.5, 193.75, 196.875, 198.4375};
    for (int frame = 0; frame < 7; ++frame) {
        Frame(20, 200);
        EXPECT_EQ(State->LevelAverage, averages[frame]);
        EXPECT_EQ(State->LevelFrameCount, frame + 1);
        EXPECT_EQ(State->LevelLatched, 0);
    }
    // The eighth frame copies the average to LevelLatched and restarts the count. Had its sample
    // of 0 been folded in, the average would have dropped to 99.21875.
    Frame(20, 0); // not read
    EXPECT_EQ(State->LevelAverage, 198.4375);
    EXPECT_EQ(State->LevelLatched, 198.4375);
    EXPECT_EQ(State->LevelFrameCount, 0);

    Frame(20, 200);
    // The new round continues from the old average instead of starting at 0, while the latched
    // value stays as it was.
    EXPECT_EQ(State->LevelAverage, (200 + 198.4375) / 2);
    EXPECT_EQ(State->LevelLatched, 198.4375);
    EXPECT_EQ(State->LevelFrameCount, 1);
}

TEST_F(FrameStepTest, LaunchesAreCappedPerFrameAlsoAfterAPause) {
    StartRun();
    // Ten seconds make a FrameTime of 300, yet three particles are launched, as in a frame of 16
    // ms; the missed launches are not made up for later.
    Frame(10000);
    EXPECT_EQ(LiveCount(), 3);
    Frame(16);
    EXPECT_EQ(LiveCount(), 6);
}

TEST_F(FrameStepTest, AFullPoolLaunchesNothingAndDrawsNoRandomNumbers) {
    StartRun();
    // Current and target colours differ, so the frame has no reason to pick a new target, which
    // would draw three random numbers.
    State->CurrentColor = {1, 2, 3};
    State->TargetColor = {100, 100, 100};
    // Without decay no particle shrinks away, so no slot comes free during the frame.
    Values.SizeDecay = 0;
    for (TParticle& particle : State->Particles) {
        particle = LiveParticle(200, 150, 200);
    }
    const uint32_t randomBefore = Random.State;
    Frame(16);
    EXPECT_EQ(LiveCount(), ParticleCount);
    EXPECT_EQ(Random.State, randomBefore);
    // The whole budget is left over, since no launch spent any of it.
    EXPECT_EQ(State->SpawnBudget, SpawnPerFrame);
}

TEST_F(FrameStepTest, RandomDrawsGoTargetFirstThenEachLaunchInSlotOrder) {
    StartRun(99);
    Values.SpriteStyle = 3;
    // A current colour that has already reached its target makes the frame pick a new target,
    // which puts those three draws ahead of the launches.
    State->CurrentColor = {10, 20, 30};
    State->TargetColor = {10, 20, 30};
    // Copied after the start, so the reference continues from the state the frame will see.
    RandomGenerator reference = Random;
    Frame(0);

    EXPECT_EQ(State->TargetColor.Red, reference.Random(255));
    EXPECT_EQ(State->TargetColor.Green, reference.Random(255));
    EXPECT_EQ(State->TargetColor.Blue, reference.Random(255));
    for (int slot = 0; slot < 3; ++slot) {
        const TParticle& particle = Slot(slot);
        // Undoes the launch formula to get the drawn number back. VX is (draw - 15) / 10, so a
        // draw of 20 gives 0.5, and 0.5 × 10 + 15 is 20 again. VY is (draw - 20) / 10 less 80 /
        // 25, an upward push of 3.2.
        EXPECT_NEAR(particle.VX * 10 + 15, reference.Random(31), 1e-9) << slot;
        EXPECT_NEAR((particle.VY + 80.0 / 25) * 10 + 20, reference.Random(41), 1e-9) << slot;
        EXPECT_EQ(particle.Style, reference.Random(2)) << slot;
    }
    // Three draws for the target and three for each of three launches: twelve in all, and no more.
    EXPECT_EQ(Random.State, reference.State);
}

TEST_F(FrameStepTest, DrawsThenPresentsThenClearsOncePerFrame) {
    StartRun();
    State->CurrentColor = {10, 20, 30};
    State->TargetColor = {100, 100, 100};
    Frame(16);
    EXPECT_EQ(Canvas.Events, "PC"); // launched particles wait for the next frame
    Canvas.Forget();
    Frame(16);
    EXPECT_EQ(Canvas.Events.substr(Canvas.Events.size() - 2), "PC");
    // Everything before the closing present and clear must be a draw, however many events the
    // draws were recorded as.
    EXPECT_EQ(Canvas.Events.find_first_not_of('D'), Canvas.Events.size() - 2);
    // Three particles from the first frame, each with three channels above zero, make nine passes.
    // The three launched in this frame are not among them.
    EXPECT_EQ(Canvas.Draws.size(), 9u);
}

TEST_F(FrameStepTest, LaunchesTakeTheColorFromBeforeThisFramesApproach) {
    StartRun();
    State->CurrentColor = {10, 20, 30};
    State->TargetColor = {100, 100, 100};
    Frame(1000); // a step of 30
    // The particle has the old 10 and 30 although the current colour ends the frame at 40 and 60,
    // so launching has to come before the colour step.
    EXPECT_EQ(Slot(0).Red, 10);
    EXPECT_EQ(Slot(0).Blue, 30);
    EXPECT_EQ(State->CurrentColor.Red, 40);
    EXPECT_EQ(State->CurrentColor.Blue, 60);
}

TEST_F(FrameStepTest, ZeroFrameTimeMovesNothingButDrawsLaunchesAndSamples) {
    StartRun();
    State->CurrentColor = {10, 20, 30};
    State->TargetColor = {100, 100, 100};
    Slot(0) = LiveParticle(100, 120, 150);
    Slot(0).VX = 1;
    Slot(0).VY = -2;
    const TParticle before = Slot(0);
    Frame(0, 200);

    EXPECT_EQ(Slot(0).X, before.X);
    EXPECT_EQ(Slot(0).Y, before.Y);
    EXPECT_EQ(Slot(0).VX, before.VX);
    EXPECT_EQ(Slot(0).VY, before.VY);
    EXPECT_EQ(Slot(0).Size, before.Size);
    // The particle in slot 0 has red alone and makes one pass; the three new ones are not drawn
    // yet.
    EXPECT_EQ(Canvas.Draws.size(), 1u);
    EXPECT_EQ(LiveCount(), 4);
    EXPECT_EQ(State->LevelFrameCount, 1);
    EXPECT_EQ(State->CurrentColor.Red, 10);
    // Slot 0 is taken, so the first launch goes to slot 1.
    EXPECT_EQ(State->Particles[1].Blue, 30);
}

// The host may leave another rounding mode set; the run must come out the same and the host's mode
// must be back afterwards.
TEST_F(FrameStepTest, RunsIgnoreTheHostsRoundingModeAndRestoreIt) {
    auto run = [](int mode) {
        auto state = std::make_unique<FountainState>();
        Settings values;
        values.SpriteStyle = 3;
        RandomGenerator random;
        DigestCanvas canvas;
        uint32_t tick = 5000;
        StartFountain(*state, random, 2024, tick);
        for (int frame = 0; frame < 600; ++frame) {
            // Steps of 7 to 29 ms, so that the frame times vary and rounding has something to act
            // on.
            tick += 7 + frame % 23;
            // The mode is set around the frame step alone. The start, the digest and the test's
            // own arithmetic run in round-to-nearest, so a different digest can come from nothing
            // but the step.
            std::fesetround(mode);
            FrameStep(*state, values, random, tick, static_cast<uint8_t>(frame * 37), canvas);
            EXPECT_EQ(std::fegetround(), mode);
            std::fesetround(FE_TONEAREST);
        }
        // Covers the final state, settings and generator as well as the canvas calls made on the
        // way.
        return FountainDigest(*state, values, random) ^ canvas.Calls.Value();
    };
    const uint64_t nearest = run(FE_TONEAREST);
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        EXPECT_EQ(run(mode), nearest) << mode;
    }
}

#ifdef __GLIBC__
// A host that unmasks floating-point traps must not see one from the infinities and NaNs of odd
// settings, and must get its traps back afterwards.
TEST_F(FrameStepTest, HostTrapsStayOffDuringTheFrameAndComeBack) {
    const int traps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
    Values.BounceDivisor = 0;
    Values.Gravity = std::numeric_limits<double>::infinity();
    Values.SizeDecay = std::nan("");
    StartRun();
    // One unit inside the far corner of a 400 by 300 surface and moving outwards.
    Slot(0) = LiveParticle(399, 299, 200);
    Slot(0).VX = 5;
    Slot(0).VY = 5;
    // Trapping is optional on some processors (most ARM cores, and qemu-user's).
    if (feenableexcept(traps) == -1 || fegetexcept() != traps) {
        // Some of the traps may have been enabled, so they are cleared before the skip; otherwise
        // later tests would run with them.
        fedisableexcept(traps);
        GTEST_SKIP() << "this processor cannot trap on floating-point exceptions";
    }
    // A trap that got through would raise SIGFPE and end the process, so finishing this loop is
    // itself part of the check.
    for (int frame = 0; frame < 50; ++frame) {
        Frame(16, 255);
    }
    // Read before the traps are turned off, while the expectations wait until after, so that they
    // run untrapped.
    const int trapsAfter = fegetexcept();
    fedisableexcept(traps);
    EXPECT_EQ(trapsAfter, traps);
    EXPECT_GT(Canvas.Draws.size(), 0u);
}
#endif

} // namespace
