// 100,000 frames under settings that change every few hundred frames to random values, among them
// 0, negative, huge, infinite and NaN, and under erratic ticks. Built with the sanitizers this
// shows that no input leads to undefined behaviour; the checks below show that nothing drawn wraps.
#include "fountain/FrameStep.h"
#include "fountain/ParticleDrawing.h"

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

    void DrawAdditive(const TRect& destRect, int32_t patternIndex, int32_t alpha) override {
        ++Draws;
        // A drawn particle is live, so its Size is at least 50 or infinite.
        if (destRect.Right < destRect.Left || destRect.Bottom < destRect.Top || alpha < 0) {
            ADD_FAILURE() << destRect.Left << ' ' << destRect.Top << ' ' << destRect.Right << ' '
                          << destRect.Bottom << " pattern " << patternIndex << " alpha " << alpha;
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

} // namespace
