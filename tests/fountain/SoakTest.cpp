// 100,000 frames under settings that change every few hundred frames to random values, among them
// 0, negative, huge, infinite and NaN, and under erratic ticks. Built with the sanitizers this
// shows that no input leads to undefined behaviour; the checks below show that nothing drawn wraps.
// The same kind of run shows that both walk levels give the same results to the bit.
#include "fountain/FrameStep.h"
#include "fountain/ParticleDrawing.h"
#include "fountain/ParticlePool.h"
#include "tests/fountain/FountainDigest.h"
#include "tests/support/InstructionSetLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double Largest = std::numeric_limits<double>::max();

const double SpecialValues[] = {
    0,   -0.0,   4.9e-324, -1,     1,       0.1,      1.4,      1.5,       -0.2,         30,
    -30, 1e-300, 1e300,    -1e300, Largest, -Largest, Infinity, -Infinity, std::nan(""), 1e9};
const int32_t SpecialStyles[] = {INT32_MIN, -7, -1, 0, 1, 2, 3, 4, 9, INT32_MAX};
const uint32_t Intervals[] = {0, 1, 16, 17, 33, 100, 1000, 65536, 0x7FFFFFFFu, 0xFFFFFFFFu};

class CheckingCanvas final : public FountainCanvas {
  public:
    long Draws = 0;
    long Presents = 0;

    void DrawPasses(std::span<const AdditivePass> passes) override {
        for (const AdditivePass& pass : passes) {
            ++Draws;
            // A drawn particle is live, so its Size is at least 50 or infinite.
            const TRect& rect = pass.DestRect;
            if (rect.Right < rect.Left || rect.Bottom < rect.Top || pass.Alpha < 0) {
                ADD_FAILURE() << rect.Left << ' ' << rect.Top << ' ' << rect.Right << ' '
                              << rect.Bottom << " pattern " << pass.PatternIndex << " alpha "
                              << pass.Alpha;
            }
        }
    }
    void Present() override { ++Presents; }
    void Clear() override {}
};

bool OnSurface(const TRect& rect) {
    return rect.Left < 400 && rect.Right > 0 && rect.Top < 300 && rect.Bottom > 0 &&
           rect.Right > rect.Left && rect.Bottom > rect.Top;
}

class Soak : public ::testing::Test {
  protected:
    std::mt19937_64 Chooser{20240601};

    template <typename T, size_t N> T Pick(const T (&values)[N]) { return values[Chooser() % N]; }

    double AnyValue(double usual) {
        switch (Chooser() % 4) {
        case 0:
            return usual;
        case 1:
            return Pick(SpecialValues);
        default:
            return std::ldexp(static_cast<double>(Chooser() % 2001) - 1000, -8);
        }
    }

    void Reconfigure(Settings& values) {
        const Settings usual;
        values.Gravity = AnyValue(usual.Gravity);
        values.SizeDecay = AnyValue(usual.SizeDecay);
        values.BounceDivisor = AnyValue(usual.BounceDivisor);
        values.ColorSpeed = AnyValue(usual.ColorSpeed);
        values.Drift = AnyValue(usual.Drift);
        values.DriftRate = AnyValue(usual.DriftRate);
        values.SpriteStyle = Chooser() % 2 ? usual.SpriteStyle : Pick(SpecialStyles);
    }

    uint32_t NextInterval() { return Chooser() % 8 ? 1 + Chooser() % 40 : Pick(Intervals); }
};

TEST_F(Soak, HundredThousandFramesOfRandomSettings) {
    auto state = std::make_unique<FountainState>();
    Settings values;
    RandomGenerator random;
    CheckingCanvas canvas;
    uint32_t tick = static_cast<uint32_t>(Chooser());
    constexpr int Frames = 100000;
    long liveSeen = 0;

    for (int frame = 0; frame < Frames; ++frame) {
        if (frame % 250 == 0) {
            Reconfigure(values);
        }
        if (frame % 5000 == 0) {
            StartFountain(*state, random, static_cast<uint32_t>(Chooser()), tick);
        }
        tick += NextInterval();
        FrameStep(*state, values, random, tick, static_cast<uint8_t>(Chooser()), canvas);

        if (frame % 97 == 0) {
            for (const TParticle& particle : state->Particles) {
                if (particle.Alive == 0) {
                    continue;
                }
                ++liveSeen;
                const bool farAway =
                    std::fabs(particle.X) >= 2147483648.0 || std::fabs(particle.Y) >= 2147483648.0;
                if (farAway && OnSurface(ParticleDestRect(particle))) {
                    ADD_FAILURE() << "a particle at " << particle.X << ", " << particle.Y
                                  << " is drawn onto the surface";
                }
            }
        }
    }
    EXPECT_EQ(canvas.Presents, Frames);
    EXPECT_GT(canvas.Draws, 1000000); // the pool was busy, not starved by the settings
    EXPECT_GT(liveSeen, 0);
}

// The four-at-a-time walk against the one-at-a-time one, frame by frame: under odd settings (groups
// that must fall back to single particles), usual ones (a pool with gaps), and without shrinking (a
// full pool resting on the bottom edge, turning there every frame).
TEST_F(Soak, BothWalkLevelsAgreeBitForBit) {
    if (ProcessorSimdLevel() != SimdLevel::Avx2) {
        GTEST_SKIP() << "this processor has one walk level only";
    }
    struct Run {
        std::unique_ptr<FountainState> State = std::make_unique<FountainState>();
        Settings Values;
        RandomGenerator Random;
        DigestCanvas Canvas;
    };
    Run single;
    Run grouped;
    uint32_t tick = static_cast<uint32_t>(Chooser());
    constexpr int Frames = 24000;
    constexpr int BlockFrames = 1500;

    for (int frame = 0; frame < Frames; ++frame) {
        if (frame % BlockFrames == 0) {
            switch (frame / BlockFrames % 3) {
            case 0:
                Reconfigure(single.Values);
                break;
            case 1:
                single.Values = Settings{};
                break;
            default:
                single.Values = Settings{};
                single.Values.SizeDecay = 0;
                break;
            }
            grouped.Values = single.Values;
            const auto seed = static_cast<uint32_t>(Chooser());
            StartFountain(*single.State, single.Random, seed, tick);
            StartFountain(*grouped.State, grouped.Random, seed, tick);
        }
        tick += NextInterval();
        const auto level = static_cast<uint8_t>(Chooser());
        UseInstructionSet(SimdLevel::Sse2);
        FrameStep(*single.State, single.Values, single.Random, tick, level, single.Canvas);
        UseInstructionSet(SimdLevel::Avx2);
        FrameStep(*grouped.State, grouped.Values, grouped.Random, tick, level, grouped.Canvas);

        ASSERT_EQ(single.Canvas.Calls.Value(), grouped.Canvas.Calls.Value())
            << "the passes differ in frame " << frame;
        if (frame % 100 == 0) {
            ASSERT_EQ(FountainDigest(*single.State, single.Values, single.Random),
                      FountainDigest(*grouped.State, grouped.Values, grouped.Random))
                << "the states differ after frame " << frame;
        }
    }
    UseChosenLevel();
}

} // namespace
