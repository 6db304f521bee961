// Particle drawing: destination rectangles and the passes a particle makes.

#include "fountain/ParticleDrawing.h"
#include "tests/fountain/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

TParticle Particle(double x, double y, double size, int32_t red, int32_t green, int32_t blue,
                   int32_t style = 0) {
    // Zeroed first, so the fields not set here, such as the velocity, are 0.
    TParticle particle{};
    particle.X = x;
    particle.Y = y;
    particle.Size = size;
    particle.Red = red;
    particle.Green = green;
    particle.Blue = blue;
    particle.Style = style;
    particle.Alive = 1;
    return particle;
}

TEST(ParticleDestRect, RoundedCornerAndSizeOverTwelve) {
    // The corner and the side are rounded separately, halves to even, and then added. In the last
    // case -30.2 becomes -30 and 80 / 12 = 6.67 becomes 7, so the right edge is -23; rounding the
    // sum -23.53 instead would give -24.
    const struct {
        double X, Y, Size;
        TRect Expected;
    } cases[] = {
        {100.5, 200.5, 120, {100, 200, 110, 210}}, // both corners round to even
        {101.5, -0.5, 120, {102, 0, 112, 10}},
        {10, 10, 50, {10, 10, 14, 14}}, // 4.17
        {10, 10, 78, {10, 10, 16, 16}}, // 6.5 rounds to even
        {10, 10, 90, {10, 10, 18, 18}}, // 7.5 rounds to even
        {10, 10, 255, {10, 10, 31, 31}},
        {-30.2, 310.7, 80, {-30, 311, -23, 318}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParticleDestRect(Particle(c.X, c.Y, c.Size, 1, 1, 1)), c.Expected)
            << c.X << ", " << c.Y << ", " << c.Size;
    }
}

TEST(ParticleDestRect, HugeAndInfiniteNumbersStayOffTheSurface) {
    // Corner, side and far edge each stop at the 32-bit limits instead of wrapping. 4294967396 is
    // 2^32 + 100, which a plain truncation to 32 bits would put on the surface at 100. In the last
    // case the far edge is INT32_MIN + INT32_MAX = -1, still off the surface.
    const struct {
        double X, Y, Size;
        TRect Expected;
    } cases[] = {
        {Infinity, 10, 120, {INT32_MAX, 10, INT32_MAX, 20}},
        {-Infinity, 10, 120, {INT32_MIN, 10, INT32_MIN + 10, 20}},
        {10, -Infinity, 120, {10, INT32_MIN, 20, INT32_MIN + 10}},
        {4294967396.0, 10, 120, {INT32_MAX, 10, INT32_MAX, 20}}, // not wrapped onto x = 100
        {-1e300, 1e300, 120, {INT32_MIN, INT32_MAX, INT32_MIN + 10, INT32_MAX}},
        {10, 10, Infinity, {10, 10, INT32_MAX, INT32_MAX}},
        {-Infinity, -Infinity, Infinity, {INT32_MIN, INT32_MIN, -1, -1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParticleDestRect(Particle(c.X, c.Y, c.Size, 1, 1, 1)), c.Expected)
            << c.X << ", " << c.Y << ", " << c.Size;
    }
}

TEST(DrawParticle, PassesRedGreenBlueWithAlphaFromSize) {
    RecordingCanvas canvas;
    // Green is 0, so two passes remain: red and blue. The pattern is style × 3 plus the channel's
    // place, which gives 3 and 5 for style 1.
    DrawParticle(Particle(20, 30, 255, 254, 0, 128, 1), canvas);
    ASSERT_EQ(canvas.Draws.size(), 2u);
    // The side is 255 / 12 = 21.25, rounded to 21.
    const TRect rect{20, 30, 41, 51};
    EXPECT_EQ(canvas.Draws[0].DestRect, rect);
    EXPECT_EQ(canvas.Draws[0].PatternIndex, 3);
    EXPECT_EQ(canvas.Draws[0].Alpha, 254);
    EXPECT_EQ(canvas.Draws[1].DestRect, rect);
    EXPECT_EQ(canvas.Draws[1].PatternIndex, 5);
    EXPECT_EQ(canvas.Draws[1].Alpha, 128);

    canvas.Forget();
    // Alpha is size / 255 × channel, rounded: a size of 120 turns 10, 200 and 255 into 5, 94 and
    // 120.
    DrawParticle(Particle(0, 0, 120, 10, 200, 255, 2), canvas);
    ASSERT_EQ(canvas.Draws.size(), 3u);
    EXPECT_EQ(canvas.Draws[0].PatternIndex, 6);
    EXPECT_EQ(canvas.Draws[0].Alpha, 5); // 4.705...
    EXPECT_EQ(canvas.Draws[1].PatternIndex, 7);
    EXPECT_EQ(canvas.Draws[1].Alpha, 94); // 94.117...
    EXPECT_EQ(canvas.Draws[2].PatternIndex, 8);
    EXPECT_EQ(canvas.Draws[2].Alpha, 120);
}

TEST(DrawParticle, ChannelsOfZeroOrBelowMakeNoCallButAlphaZeroDoes) {
    RecordingCanvas canvas;
    // Red is above zero and is passed on even though its alpha rounds to 0. Callers that count
    // passes must not expect faint ones to be dropped.
    DrawParticle(Particle(0, 0, 60, 2, 0, -2), canvas);
    ASSERT_EQ(canvas.Draws.size(), 1u);
    EXPECT_EQ(canvas.Draws[0].PatternIndex, 0);
    EXPECT_EQ(canvas.Draws[0].Alpha, 0); // 60 / 255 × 2 = 0.47

    canvas.Forget();
    // INT32_MIN is the extreme of the channels that are skipped for not being above zero.
    DrawParticle(Particle(0, 0, 200, INT32_MIN, 0, -1), canvas);
    EXPECT_TRUE(canvas.Draws.empty());
}

TEST(DrawParticle, OutOfRangeStylesNeverWrapIntoTheSheet) {
    const struct {
        int32_t Style;
        int32_t FirstPattern;
    } cases[] = {
        {-1, -3},
        {5, 15},
        {0x55555556, INT32_MAX}, // × 3 would wrap to 2 in 32 bits
        {INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        // Red and green are 1 and blue is 0, so each case makes two passes.
        DrawParticle(Particle(0, 0, 255, 1, 1, 0, c.Style), canvas);
        ASSERT_EQ(canvas.Draws.size(), 2u);
        EXPECT_EQ(canvas.Draws[0].PatternIndex, c.FirstPattern) << c.Style;
        // The green pass has to miss the sheet's nine patterns too: style -1 gives -2 and style 5
        // gives 16.
        EXPECT_TRUE(canvas.Draws[1].PatternIndex < 0 || canvas.Draws[1].PatternIndex > 8);
    }
}

TEST(DrawParticle, HugeSizeGivesFullStrengthAndNaNDrawsNothing) {
    RecordingCanvas canvas;
    // The strength, 1e300 / 255 × 3, is far beyond 32 bits and stops at INT32_MAX.
    DrawParticle(Particle(0, 0, 1e300, 3, 0, 0), canvas);
    ASSERT_EQ(canvas.Draws.size(), 1u);
    EXPECT_EQ(canvas.Draws[0].Alpha, INT32_MAX);

    const double nan = std::nan("");
    // A NaN in any one of the position's two coordinates or the size is enough to drop all three
    // passes, though every channel is 9.
    for (const TParticle& particle :
         {Particle(nan, 0, 100, 9, 9, 9), Particle(0, nan, 100, 9, 9, 9),
          Particle(0, 0, nan, 9, 9, 9)}) {
        canvas.Forget();
        DrawParticle(particle, canvas);
        EXPECT_TRUE(canvas.Draws.empty());
    }
}

// The unguarded path is taken only where no guard could act: at and around its bounds, and with
// numbers that reach a guard, it must draw exactly what the guarded one draws.
TEST(DrawParticle, DrawsAsTheGuardedPathAroundItsBounds) {
    const double nan = std::nan("");
    // Just below both bounds the strength is about 1048576 / 255 × 262144, or 1.08 billion, which
    // still fits in 32 bits. Doubling the channel takes it to about 2.16 billion, past 2^31, where
    // the guard has to act.
    const double sizeBound = 1048576; // 2^20
    const int32_t channelBound = 1 << 18;
    // The cases sit on and next to each bound, on both signs, so that a comparison that is off by
    // one, or a missing check for a negative number, shows up as a difference.
    const TParticle cases[] = {
        Particle(100.5, 200.5, 255, 200, 0, 17, 2),
        Particle(-0.4, -0.5, 78, 1, 2, 3),
        Particle(999999999.6, -999999999.6, 255, 9, 9, 9),
        Particle(1e9, 10, 255, 9, 9, 9),
        Particle(10, -1e9, 255, 9, 9, 9),
        Particle(10, 10, std::nextafter(sizeBound, 0), channelBound - 1, channelBound - 1, 1),
        Particle(10, 10, sizeBound, 1, 1, 1),
        Particle(10, 10, sizeBound - 1, 2 * channelBound - 1, 1, 1), // strength past 2^31
        Particle(10, 10, 255, channelBound, -channelBound, -channelBound + 1),
        Particle(10, 10, -300, 9, 9, 9), // a negative width and strengths
        Particle(10, 10, -0.0, 9, 9, 9),
        Particle(10, 10, 255, 9, 9, 9, channelBound - 1),
        Particle(10, 10, 255, 9, 9, 9, -channelBound),
        Particle(10, 10, 255, 9, 9, 9, INT32_MAX),
        Particle(Infinity, 10, 255, 9, 9, 9),
        Particle(10, 10, nan, 9, 9, 9),
    };
    for (const TParticle& particle : cases) {
        // Fresh canvases for each particle keep the two call lists aligned.
        RecordingCanvas drawn;
        RecordingCanvas guarded;
        DrawParticle(particle, drawn);
        DrawParticleGuarded(particle, guarded);
        // An assertion rather than an expectation, because the loop below uses one list's length
        // to index both.
        ASSERT_EQ(drawn.Draws.size(), guarded.Draws.size()) << particle.X << ", " << particle.Size;
        for (size_t call = 0; call < drawn.Draws.size(); ++call) {
            EXPECT_EQ(drawn.Draws[call].DestRect, guarded.Draws[call].DestRect) << particle.X;
            EXPECT_EQ(drawn.Draws[call].PatternIndex, guarded.Draws[call].PatternIndex);
            EXPECT_EQ(drawn.Draws[call].Alpha, guarded.Draws[call].Alpha) << particle.Size;
        }
    }
}

} // namespace
