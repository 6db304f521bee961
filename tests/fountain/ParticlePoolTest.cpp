// The particle pool: launches, moves, edges and the pool's limits.

#include "fountain/ParticlePool.h"
#include "tests/fountain/FountainFixture.h"

#include <bit>
#include <cmath>
#include <limits>
#include <set>

namespace {

// Runs the launch, update and walk code of the particle pool directly and checks the results
// number by number. Two helpers cover a single particle: one launches it from the shared state,
// the other returns a copy advanced by one update. The later tests fill slots by hand and walk the
// whole pool, then look at which slots live, what is left of the launch budget and what the canvas
// recorded. State, values, random generator and canvas are shared within a test, so a setting
// changed there holds for the launches and updates that follow.
class ParticlePoolTest : public FountainFixture {
  protected:
    TParticle Launched(double levelLatched) {
        State->LevelLatched = levelLatched;
        // A launch spends one from the budget, so it is refilled for each call and repeated
        // launches do not run it down.
        State->SpawnBudget = 1;
        TParticle particle{};
        LaunchParticle(particle, *State, Values, Random);
        return particle;
    }

    // Moved, bounced and shrunk by one update of `frameTime`.
    TParticle Updated(TParticle particle, double frameTime = 0) {
        // The particle was passed by value, so the caller's copy stays as it was. With the default
        // frame time of 0 nothing moves, falls or shrinks, which leaves the edge test on its own.
        UpdateParticle(particle, frameTime, Values);
        return particle;
    }
};

// The size is the latched level but at least 80. A particle starts at X = 200 - size / 50 and Y =
// 300 - size / 25, so size 200 gives 196 and 292. Its upward speed lies between 2 - size / 25 and
// 4 less than that: -6 to -10 for the same size.
TEST_F(ParticlePoolTest, LaunchSizeAndPositionFollowTheLatchedLevel) {
    const struct {
        double Level, Size, X, Y, SlowestVY, FastestVY;
    } cases[] = {
        {0, 80, 198.4, 296.8, -1.2, -5.2},     {79.9, 80, 198.4, 296.8, -1.2, -5.2},
        {80, 80, 198.4, 296.8, -1.2, -5.2},    {200, 200, 196, 292, -6, -10},
        {255, 255, 194.9, 289.8, -8.2, -12.2},
    };
    // A drift other than zero shows that it is added to the sideways speed: the range -1.5 to 1.5
    // becomes -0.75 to 2.25.
    Values.Drift = 0.75;
    for (const auto& c : cases) {
        double lowestVX = 1e9, highestVX = -1e9, lowestVY = 1e9, highestVY = -1e9;
        for (int launch = 0; launch < 2000; ++launch) {
            const TParticle particle = Launched(c.Level);
            ASSERT_EQ(particle.Size, c.Size);
            ASSERT_DOUBLE_EQ(particle.X, c.X);
            ASSERT_DOUBLE_EQ(particle.Y, c.Y);
            lowestVX = std::min(lowestVX, particle.VX);
            highestVX = std::max(highestVX, particle.VX);
            lowestVY = std::min(lowestVY, particle.VY);
            highestVY = std::max(highestVY, particle.VY);
        }
        // The extremes must match almost to the bit, so 2000 launches have to reach both ends of
        // the range, not just come near them.
        EXPECT_DOUBLE_EQ(lowestVX, -1.5 + 0.75) << c.Level;
        EXPECT_DOUBLE_EQ(highestVX, 1.5 + 0.75) << c.Level;
        // Upward is negative, so the lowest VY is the fastest launch.
        EXPECT_NEAR(lowestVY, c.FastestVY, 1e-12) << c.Level;
        EXPECT_NEAR(highestVY, c.SlowestVY, 1e-12) << c.Level;
    }
}

TEST_F(ParticlePoolTest, LaunchSetsEveryFieldAndSpendsOneLaunch) {
    // The colour is rounded with ties to even, which takes 10.5 down to 10 and 11.5 up to 12. The
    // -2 passes through without being clamped to 0.
    State->CurrentColor = {10.5, 11.5, -2};
    Values.SpriteStyle = 7;
    State->SpawnBudget = 3;
    TParticle particle;
    particle.Alive = 0;
    LaunchParticle(particle, *State, Values, Random);
    EXPECT_EQ(particle.Alive, 1);
    EXPECT_EQ(particle.Red, 10);
    EXPECT_EQ(particle.Green, 12);
    EXPECT_EQ(particle.Blue, -2);
    EXPECT_EQ(particle.Style, 7);
    EXPECT_EQ(State->SpawnBudget, 2);
}

TEST_F(ParticlePoolTest, StyleThreeDrawsOnlyRowsZeroAndOne) {
    // Style 3 is not copied into the particle as other numbers are; each launch picks 0 or 1
    // instead. Comparing the whole set proves both that the two turn up and that nothing else
    // does.
    Values.SpriteStyle = 3;
    std::set<int32_t> styles;
    for (int launch = 0; launch < 1000; ++launch) {
        styles.insert(Launched(100).Style);
    }
    EXPECT_EQ(styles, (std::set<int32_t>{0, 1}));
}

TEST_F(ParticlePoolTest, MoveUsesTheSpeedsFromBeforeGravity) {
    TParticle particle = LiveParticle(100, 100, 200);
    particle.VX = 1.5;
    particle.VY = -2;
    // Two time units at the old speeds give 100 + 1.5 * 2 = 103 and 100 - 2 * 2 = 96. With gravity
    // added first, VY would be -1.6 during the move and Y would end at 96.8.
    particle = Updated(particle, 2);
    EXPECT_EQ(particle.X, 103);
    EXPECT_EQ(particle.Y, 96);
    EXPECT_DOUBLE_EQ(particle.VY, -2 + 0.2 * 2);
    EXPECT_EQ(particle.Size, 197);
}

TEST_F(ParticlePoolTest, EdgesReverseOnlyOutwardSpeeds) {
    // A turn negates the speed and divides it by the bounce divisor: 2.8 / 1.4 gives 2. A position
    // exactly on an edge already counts as reaching it, at the near edges (0) as well as the far
    // ones.
    const struct {
        double X, Y, VX, VY, Size;
        double ExpectedVX, ExpectedVY;
    } cases[] = {
        {399, 150, 2.8, 0, 100, -2, 0}, // right edge at 400 - 100 / 25 = 396
        {396, 150, 2.8, 0, 100, -2, 0},
        {395.9, 150, 2.8, 0, 100, 2.8, 0}, // inside, though the drawn square is past 400
        {0, 150, -2.8, 0, 100, 2, 0},
        {-5, 150, 2.8, 0, 100, 2.8, 0}, // beyond, but already moving back
        {401, 150, -1, 0, 100, -1, 0},
        {200, 296, 0, 2.8, 100, 0, -2}, // bottom edge at 300 - 4
        {200, 295.9, 0, 2.8, 100, 0, 2.8},
        {200, 310, 0, -1, 100, 0, -1},
        {200, 0, 0, -2.8, 100, 0, 2},
        {200, -3, 0, 1, 100, 0, 1},
        {0, 0, -2.8, -2.8, 100, 2, 2}, // a corner turns both
    };
    for (const auto& c : cases) {
        TParticle particle = LiveParticle(c.X, c.Y, c.Size);
        particle.VX = c.VX;
        particle.VY = c.VY;
        particle = Updated(particle);
        EXPECT_DOUBLE_EQ(particle.VX, c.ExpectedVX) << c.X << ", " << c.Y;
        EXPECT_DOUBLE_EQ(particle.VY, c.ExpectedVY) << c.X << ", " << c.Y;
        // A particle beyond an edge is not pulled back; only its speed changes.
        EXPECT_EQ(particle.X, c.X);
        EXPECT_EQ(particle.Y, c.Y);
    }
}

// The edges are tested side by side, so the cases where one test must see the other's result,
// or where odd divisors and speeds meet a turn, are checked to the bit.
TEST_F(ParticlePoolTest, TurnsKeepTheirOrderAndOddNumbersTurnExactly) {
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    // In the first case the far edge turns 2.8 into -2, and the near edge, seeing that outward
    // speed, turns it into 2 / 1.4. Testing both edges against the original speed would stop at
    // -2. A NaN position fails each comparison and so leaves the speed alone.
    const struct {
        double X, Y, VX, VY, Size, BounceDivisor;
        double ExpectedVX, ExpectedVY;
    } cases[] = {
        // Wider than the surface (right edge at 400 - 800): turned at the far edge, then, still
        // beyond the near one, back again.
        {-5, 150, 2.8, 0, 20000, 1.4, 2 / 1.4, 0},
        {200, -5, 0, 2.8, 20000, 1.4, 0, 2 / 1.4},
        {-5, -5, -2.8, -2.8, 20000, 1.4, 2, 2}, // only the near edges
        {399, 296, 2.8, 2.8, 100, -1.4, 2, 2},  // a negative divisor keeps it moving out
        {399, 150, 2.8, 0, 100, 0, -infinity, 0},
        {0, 0, -0.0, nan, 100, 1.4, -0.0, nan}, // neither points outward
        {399, 150, 2.8, 0, 100, nan, nan, 0},
        {nan, 150, 2.8, -1, 100, 1.4, 2.8, -1},
    };
    for (const auto& c : cases) {
        Values.BounceDivisor = c.BounceDivisor;
        // The update here lasts one time unit, so any gravity would be added to VY and spoil the
        // exact comparison.
        Values.Gravity = 0;
        TParticle particle = LiveParticle(c.X, c.Y, c.Size);
        particle.VX = c.VX;
        particle.VY = c.VY;
        particle = Updated(particle, 1);
        // Plain equality takes -0.0 and 0.0 as the same; comparing the bits tells them apart. NaN
        // results are only tested for being NaN, since their bits may differ.
        const auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
        if (std::isnan(c.ExpectedVX)) {
            EXPECT_TRUE(std::isnan(particle.VX)) << c.X << ", " << c.Y;
        } else {
            EXPECT_EQ(bits(particle.VX), bits(c.ExpectedVX)) << c.X << ", " << c.Y;
        }
        if (std::isnan(c.ExpectedVY)) {
            EXPECT_TRUE(std::isnan(particle.VY)) << c.X << ", " << c.Y;
        } else {
            EXPECT_EQ(bits(particle.VY), bits(c.ExpectedVY)) << c.X << ", " << c.Y;
        }
    }
}

// The size is tested after the shrink of the same update, and exactly 50 survives: 51.5 - 1.5 =
// 50.
TEST_F(ParticlePoolTest, RetiredBelowFiftyNotAtFifty) {
    EXPECT_EQ(Updated(LiveParticle(100, 100, 51.5), 1).Alive, 1);   // exactly 50
    EXPECT_EQ(Updated(LiveParticle(100, 100, 51.499), 1).Alive, 0); // 49.999
    const TParticle retired = Updated(LiveParticle(100, 100, 51.499), 1);
    EXPECT_NEAR(retired.Size, 49.999, 1e-9); // a retired particle keeps its fields
}

TEST_F(ParticlePoolTest, LaunchesFillTheLowestFreeSlots) {
    // Without decay the particles of size 200 stay well above the retiring size, so the launches
    // alone change which slots live.
    Values.SizeDecay = 0;
    for (int slot = 10; slot < ParticleCount; ++slot) {
        Slot(slot) = LiveParticle(200, 150, 200);
    }
    State->SpawnBudget = SpawnPerFrame;
    WalkPool(*State, Values, Random, Canvas);
    for (int slot = 0; slot < 10; ++slot) {
        // The budget of three goes to slots 0, 1 and 2 as the walk climbs; 3 to 9 stay free.
        EXPECT_EQ(Slot(slot).Alive, slot < 3 ? 1 : 0) << slot;
    }
    EXPECT_EQ(State->SpawnBudget, 0);
}

TEST_F(ParticlePoolTest, ARetiredSlotIsRefilledOnlyFromItsNextVisit) {
    Values.SizeDecay = 0;
    for (TParticle& particle : State->Particles) {
        particle = LiveParticle(200, 150, 200);
    }
    Slot(0).Size = 40; // retires in this walk
    Slot(5).Alive = 0;
    State->SpawnBudget = SpawnPerFrame;
    WalkPool(*State, Values, Random, Canvas);
    // Slot 0 was live when the walk reached it, so that visit went to drawing and retiring it. Two
    // launches are still in the budget, but the walk does not go back.
    EXPECT_EQ(Slot(0).Alive, 0);
    EXPECT_EQ(Slot(5).Alive, 1);
    // The one slot without a draw is 5: a slot launched in this walk is not drawn until the next.
    EXPECT_EQ(Canvas.Draws.size(), static_cast<size_t>(ParticleCount - 1)); // slot 0 still drawn

    State->SpawnBudget = SpawnPerFrame;
    WalkPool(*State, Values, Random, Canvas);
    EXPECT_EQ(Slot(0).Alive, 1);
}

TEST_F(ParticlePoolTest, ALaunchIsFirstDrawnAtItsLaunchPositionNextFrame) {
    StartRun();
    State->CurrentColor = {100, 0, 0};
    State->TargetColor = {100, 0, 0};
    Frame(16);
    EXPECT_TRUE(Canvas.Draws.empty());
    const TParticle launched = Slot(0);
    Canvas.Forget();
    Frame(16);
    ASSERT_FALSE(Canvas.Draws.empty());
    EXPECT_EQ(Canvas.Draws[0].DestRect.Left, 198); // 198.4
    EXPECT_EQ(Canvas.Draws[0].DestRect.Top, 297);  // 296.8
    // The draw shows the launch position while the stored Y has changed, so a particle is drawn
    // first and moved afterwards.
    EXPECT_NE(Slot(0).Y, launched.Y);
}

} // namespace
