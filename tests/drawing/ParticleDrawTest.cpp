// Whole particles (one record, up to three stacked passes) against their passes drawn one by one
// by the reference, at every kernel level, whole and in bands of rows.

#include "TestSurfaces.h"

#include "drawing/DrawAdditive.h"
#include "drawing/DrawParticles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Format {
    const char* Name;
    int32_t BitCount;
    uint32_t Red, Green, Blue;
    bool Palette;
};

const Format Formats[] = {
    {"xrgb8888", 32, 0xFF0000, 0x00FF00, 0x0000FF, false},
    {"rgb888", 24, 0xFF0000, 0x00FF00, 0x0000FF, false},
    {"rgb565", 16, 0xF800, 0x07E0, 0x001F, false},
    {"pal8", 8, 0, 0, 0, true},
    {"xbgr8888", 32, 0x0000FF, 0x00FF00, 0xFF0000, false}, // by the general path
};

int32_t Uniform(std::mt19937& random, int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
}

constexpr int32_t Width = 70, Height = 50;

// Squares on both sides of the largest block and across every edge, now and then another shape
// or a huge one; styles and strengths in and out of range; any set of kept passes.
std::vector<ParticlePasses> RandomParticles(std::mt19937& random, int32_t count) {
    std::vector<ParticlePasses> particles(static_cast<size_t>(count));
    for (ParticlePasses& p : particles) {
        const int32_t w = random() % 9 == 0 ? Uniform(random, 33, 80) : Uniform(random, 1, 32);
        const int32_t h = random() % 7 == 0 ? Uniform(random, 1, 40) : w;
        const int32_t left = Uniform(random, -w - 3, Width + 3);
        const int32_t top = Uniform(random, -h - 3, Height + 3);
        p.DestRect = {left, top, left + w, top + h};
        p.Style = Uniform(random, -1, 3);
        for (int32_t& alpha : p.Alpha) {
            alpha = Uniform(random, -5, 300);
        }
        p.Kept = static_cast<uint32_t>(Uniform(random, 0, 7));
    }
    return particles;
}

class ParticleDrawTest : public testing::TestWithParam<SimdLevel> {
  protected:
    void SetUp() override {
        if (!UseLevel(GetParam())) {
            GTEST_SKIP() << "processor lacks this kernel level";
        }
    }
    void TearDown() override { UseChosenLevel(); }
};

// Nine patterns, as the sprite sheet has, and one beyond the source's edge.
const std::vector<TRect> Patterns = {
    {0, 0, 20, 20},   {20, 0, 40, 20}, {40, 0, 60, 20}, {0, 20, 20, 40},  {20, 20, 40, 40},
    {40, 20, 60, 40}, {0, 40, 20, 60}, {5, 5, 6, 6},    {30, 10, 33, 50}, {50, 50, 70, 70}};

// What the particles draw, as each of their passes draws by the plain reference, one by one.
void DrawOneByOne(GuardedSurface& expected, const GuardedSurface& source,
                  const std::vector<ParticlePasses>& particles, bool key, uint32_t colorKey) {
    UseBlendKernels(nullptr);
    for (const ParticlePasses& particle : particles) {
        AdditivePass passes[PassesPerParticle];
        const size_t count = ExpandParticlePasses(particle, passes);
        for (size_t k = 0; k < count; ++k) {
            const AdditivePass& pass = passes[k];
            if (pass.PatternIndex >= 0 &&
                pass.PatternIndex < static_cast<int32_t>(Patterns.size())) {
                DrawAdditive(expected.View, pass.DestRect, Patterns[pass.PatternIndex], source.View,
                             key, colorKey, pass.Alpha);
            }
        }
    }
}

TEST_P(ParticleDrawTest, ParticlesMatchTheirPassesDrawnOneByOne) {
    std::mt19937 random(7);
    for (const Format& format : Formats) {
        SCOPED_TRACE(format.Name);
        GuardedSurface dest(Width, Height, format.BitCount, format.Red, format.Green, format.Blue,
                            format.Palette);
        GuardedSurface source(60, 60, format.BitCount, format.Red, format.Green, format.Blue,
                              format.Palette);
        ScaledPatterns scaled;
        for (int32_t batch = 0; batch < 40; ++batch) {
            if (batch % 10 == 0) {
                source.Randomize(random, 30);
                scaled.Clear();
            }
            dest.Randomize(random, 10);
            const bool key = batch % 3 != 0;
            const uint32_t colorKey = batch % 5 == 0 ? source.At(3, 4) : 0;
            const std::vector<ParticlePasses> particles =
                RandomParticles(random, Uniform(random, 1, 150));

            GuardedSurface expected = dest;
            DrawOneByOne(expected, source, particles, key, colorKey);
            UseInstructionSet(GetParam());
            GuardedSurface whole = dest;
            DrawParticlePasses(whole.View, source.View, Patterns, scaled, particles, key, colorKey);
            ASSERT_TRUE(whole.Bytes == expected.Bytes) << "batch " << batch;

            if (!CanDrawParticleRows(dest.View)) {
                continue;
            }
            // Bands of one, a few and many rows, from blocks made for every square beforehand
            // or, every other batch, only for those the whole draw made (the rest by the general
            // path).
            ScaledPatterns shared;
            shared.Prepare(static_cast<int32_t>(Patterns.size()), key, colorKey);
            if (batch % 2 == 0) {
                shared.MakeSquares(source.View, Patterns.data());
            }
            const ParticleRowSource rows{source.View, Patterns, batch % 2 == 0 ? &shared : &scaled,
                                         key, colorKey};
            GuardedSurface banded = dest;
            const int32_t bounds[] = {-4, 0, 1, 2, 9, 23, 24, Height, Height + 5};
            for (size_t band = 0; band + 1 < std::size(bounds); ++band) {
                DrawParticleRows(banded.View, rows, particles, bounds[band], bounds[band + 1]);
            }
            ASSERT_TRUE(banded.Bytes == expected.Bytes) << "batch " << batch << " in bands";
        }
    }
}

// Squares of every width at every column from wholly left of the surface to wholly right of it
// (some also across the top or bottom), on rows padded too little for a whole vector after the
// last pixels, exactly enough, and more: whole vectors and the paths beside them write the same
// bytes, and the padding keeps its own.
TEST_P(ParticleDrawTest, EveryWidthAtEveryColumnMatchesItsPasses) {
    constexpr int32_t SurfaceWidth = 40, SurfaceHeight = 70;
    std::mt19937 random(11);
    GuardedSurface source(60, 60, 32, 0xFF0000, 0x00FF00, 0x0000FF);
    source.Randomize(random, 30);
    for (const int32_t padding : {0, 4, 28, 64}) {
        GuardedSurface dest(SurfaceWidth, SurfaceHeight, 32, 0xFF0000, 0x00FF00, 0x0000FF, false,
                            padding);
        dest.Randomize(random, 10);
        ScaledPatterns scaled;
        for (int32_t width = 1; width <= 60; ++width) {
            std::vector<ParticlePasses> particles;
            for (int32_t left = -width - 1; left <= SurfaceWidth + 1; ++left) {
                const int32_t top = (left * 7 + width * 3) % (SurfaceHeight + width) - width;
                particles.push_back(ParticlePasses{
                    {left, top, left + width, top + width},
                    (left + width + 3) % 3,
                    {Uniform(random, 1, 300), Uniform(random, 1, 300), Uniform(random, 1, 254)},
                    7});
            }
            GuardedSurface expected = dest;
            DrawOneByOne(expected, source, particles, true, 0);
            UseInstructionSet(GetParam());
            // The same in memory that ends with the last row's pitch, where a vector that left
            // its row past the last one would show (under AddressSanitizer).
            const size_t bytes = static_cast<size_t>(dest.View.Pitch) * SurfaceHeight;
            std::vector<uint8_t> tight(dest.View.Pixels, dest.View.Pixels + bytes);
            SurfaceView tightView = dest.View;
            tightView.Pixels = tight.data();
            DrawParticlePasses(tightView, source.View, Patterns, scaled, particles, true, 0);
            DrawParticlePasses(dest.View, source.View, Patterns, scaled, particles, true, 0);
            ASSERT_TRUE(dest.Bytes == expected.Bytes)
                << "width " << width << ", padding " << padding;
            ASSERT_TRUE(std::equal(tight.begin(), tight.end(), expected.View.Pixels));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ParticleDrawTest, testing::ValuesIn(ListedLevels(true)),
                         LevelTestName);

} // namespace
