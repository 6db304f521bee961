// Every blend kernel level against the reference on random and extreme rectangles.

#include "TestSurfaces.h"

#include "drawing/BlendRect.h"
#include "drawing/DrawAdditive.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Checks that the fast blend kernels write exactly the bytes the reference writes. Each test draws
// the same calls on two copies of a destination, first with the reference and then at the level
// under test, and compares the whole buffers. The kernel choice is state shared by the whole
// program, so it is switched before each drawing and put back in TearDown. Single calls go through
// Compare, with random and then extreme rectangles; the last test draws whole batches through
// DrawAdditivePasses instead.
struct Format {
    const char* Name;
    int32_t BitCount;
    uint32_t Red, Green, Blue;
    bool Palette;
};

// The masks tell formats of equal depth apart: 565 has six green bits, 555 leaves the top bit
// unused and 444 the top four. The palette format has zero masks, since its pixels are indices and
// not colours.
const Format Formats[] = {
    {"xrgb8888", 32, 0xFF0000, 0x00FF00, 0x0000FF, false},
    {"rgb888", 24, 0xFF0000, 0x00FF00, 0x0000FF, false},
    {"rgb565", 16, 0xF800, 0x07E0, 0x001F, false},
    {"rgb555", 16, 0x7C00, 0x03E0, 0x001F, false},
    {"pal8", 8, 0, 0, 0, true},
    {"xbgr8888", 32, 0x0000FF, 0x00FF00, 0xFF0000, false}, // by the general path
    {"rgb444", 16, 0x0F00, 0x00F0, 0x000F, false},
};

// Runs the same random calls through the reference and through the fast kernels and compares
// every byte of the destination, guard bytes included.
class BlendDifferentialTest : public testing::TestWithParam<SimdLevel> {
  protected:
    // A skip here keeps the test body from running, so an unsupported instruction is never
    // reached.
    void SetUp() override {
        if (!UseLevel(GetParam())) {
            GTEST_SKIP() << "processor lacks this kernel level";
        }
    }
    // GoogleTest calls this after a skipped SetUp too, so the level under test does not leak into
    // the tests that follow.
    void TearDown() override { UseChosenLevel(); }

    // One call on both copies; false (with a message) when they differ.
    ::testing::AssertionResult Compare(GuardedSurface& dest, const SurfaceView& source,
                                       const TRect& destRect, const TRect& sourceRect,
                                       bool viaSurfaceLevel, Blend blend, int32_t alpha, bool key,
                                       uint32_t colorKey) {
        // The copy is taken before either drawing, so both start from the same pixels. The fast
        // result stays in dest and is the background of the caller's next call.
        GuardedSurface expected = dest;
        UseBlendKernels(nullptr);
        Run(expected, source, destRect, sourceRect, viaSurfaceLevel, blend, alpha, key, colorKey);
        // Must stand between the two runs: with the reference still selected, it would be compared
        // with itself and the test would pass whatever the kernels do.
        UseInstructionSet(GetParam());
        Run(dest, source, destRect, sourceRect, viaSurfaceLevel, blend, alpha, key, colorKey);
        if (dest.Bytes == expected.Bytes) {
            return ::testing::AssertionSuccess();
        }
        size_t at = 0;
        // Needs no bound: the buffers have the same size and were just found unequal, so a
        // differing byte exists.
        while (dest.Bytes[at] == expected.Bytes[at]) {
            ++at;
        }
        return ::testing::AssertionFailure()
               << "byte " << at << " differs; rect (" << destRect.Left << ", " << destRect.Top
               << ")-(" << destRect.Right << ", " << destRect.Bottom << ") source ("
               << sourceRect.Left << ", " << sourceRect.Top << ")-(" << sourceRect.Right << ", "
               << sourceRect.Bottom << ") blend " << int(blend) << " alpha " << alpha << " key "
               << key << " " << colorKey;
    }

    static void Run(GuardedSurface& dest, const SurfaceView& source, const TRect& destRect,
                    const TRect& sourceRect, bool viaSurfaceLevel, Blend blend, int32_t alpha,
                    bool key, uint32_t colorKey) {
        // DrawAdditive takes no blend, so on this path the blend printed in a failure message had
        // no influence.
        if (viaSurfaceLevel) {
            DrawAdditive(dest.View, destRect, sourceRect, source, key, colorKey, alpha);
        } else {
            BlendRect(dest.View, source, destRect, sourceRect, blend, alpha, key, colorKey);
        }
    }
};

// Both ends are included, and low must not exceed high.
int32_t Uniform(std::mt19937& random, int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
}

TEST_P(BlendDifferentialTest, RandomCallsMatchTheReferenceInEveryFormat) {
    // The fixed seed repeats the same calls on every run, though another standard library may turn
    // the same engine output into other numbers.
    std::mt19937 random(20240611);
    constexpr int32_t Width = 90, Height = 70;
    // The six colour formats pair in 36 ways and the palette format only with itself, which makes
    // 37 pairs.
    for (const Format& destFormat : Formats) {
        for (const Format& sourceFormat : Formats) {
            // Palette sources go only with palette destinations, and back.
            if (destFormat.Palette != sourceFormat.Palette) {
                continue;
            }
            SCOPED_TRACE(std::string(destFormat.Name) + " from " + sourceFormat.Name);
            GuardedSurface dest(Width, Height, destFormat.BitCount, destFormat.Red,
                                destFormat.Green, destFormat.Blue, destFormat.Palette);
            GuardedSurface source(60, 60, sourceFormat.BitCount, sourceFormat.Red,
                                  sourceFormat.Green, sourceFormat.Blue, sourceFormat.Palette);
            const int32_t calls = destFormat.BitCount == sourceFormat.BitCount ? 3000 : 600;
            for (int32_t call = 0; call < calls; ++call) {
                // Call 0 fills both surfaces before anything is drawn. As 500 is a multiple of 50,
                // new source pixels always come with a new destination; between refills up to 50
                // calls pile up on one another's results.
                if (call % 500 == 0) {
                    // New source pixels.
                    source.Randomize(random, 30);
                }
                if (call % 50 == 0) {
                    dest.Randomize(random, 10);
                }
                const int32_t w = Uniform(random, 1, 64);
                // About a quarter of the calls get a height of their own; the rest are square.
                const int32_t h = random() % 4 == 0 ? Uniform(random, 1, 64) : w;
                // Inside, across every edge, and wholly outside.
                const int32_t left = Uniform(random, -w - 4, Width + 4);
                // With h = 10, top starts at -14, where the bottom edge is -4 and nothing is
                // visible, and ends at 74, below the surface's 70 rows.
                const int32_t top = Uniform(random, -h - 4, Height + 4);
                // Steps through the nine 20 by 20 tiles of the 60 by 60 source: call 5 takes the
                // one at (40, 20).
                TRect sourceRect{20 * (call % 3), 20 * (call / 3 % 3), 0, 0};
                sourceRect.Right = sourceRect.Left + 20;
                sourceRect.Bottom = sourceRect.Top + 20;
                // About one call in eight replaces the tile by a rectangle that may stick out of
                // the source by two pixels on each side, or be empty, as right may equal left.
                if (random() % 8 == 0) {
                    sourceRect.Left = Uniform(random, -2, 59);
                    sourceRect.Top = Uniform(random, -2, 59);
                    sourceRect.Right = Uniform(random, sourceRect.Left, 62);
                    sourceRect.Bottom = Uniform(random, sourceRect.Top, 62);
                }
                const bool key = random() % 4 != 0;
                uint32_t colorKey = 0;
                if (random() % 3 == 0) {
                    // A key taken from a real pixel is sure to match somewhere in the source; a
                    // random 32-bit value hardly ever would.
                    colorKey = source.At(Uniform(random, 0, 59), Uniform(random, 0, 59));
                    if (random() % 2) {
                        colorKey |= 0xFF000000u; // ignored above 24 bits for 32-bit sources
                    }
                }
                const bool viaSurfaceLevel = random() % 4 != 0;
                const Blend blend =
                    destFormat.Palette ? BlendCopy : static_cast<Blend>(Uniform(random, 0, 2));
                // Runs past 0 and 255 on both sides, so the kernels must also agree with the
                // reference on values outside a byte.
                const int32_t alpha = Uniform(random, -5, 300);
                ASSERT_TRUE(Compare(dest, source.View, {left, top, left + w, top + h}, sourceRect,
                                    viaSurfaceLevel, blend, alpha, key, colorKey))
                    << "call " << call;
            }
        }
    }
}

TEST_P(BlendDifferentialTest, ExtremeRectanglesMatchTheReference) {
    std::mt19937 random(7);
    GuardedSurface dest(50, 40, 32, 0xFF0000, 0xFF00, 0xFF);
    dest.Randomize(random, 0);
    // Wide enough that the 16.16 positions overflow 32 bits.
    GuardedSurface wide(70000, 2, 8, 0xE0, 0x1C, 0x03);
    wide.Randomize(random, 20);
    GuardedSurface sheet(60, 60, 32, 0xFF0000, 0xFF00, 0xFF);
    sheet.Randomize(random, 30);
    // The lowest 32-bit integer is written as a subtraction because 2147483648 alone does not fit
    // an int.
    const int32_t big = 0x7FFFFFFF, small = -0x7FFFFFFF - 1;
    struct Case {
        const SurfaceView* Source;
        TRect Dest, SourceRect;
    };
    // The first rectangle is 4294967295 wide, more than int32_t holds, so even right minus left
    // overflows in 32 bits. For the wide source, 70000 * 65536 = 4587520000 exceeds 32 bits even
    // unsigned.
    const Case cases[] = {
        {&sheet.View, {small, small, big, big}, {0, 0, 20, 20}},
        {&sheet.View, {-3, -3, big, 30}, {0, 0, 60, 60}},
        {&sheet.View, {small, 0, 30, 10}, {0, 0, 60, 60}},
        {&sheet.View, {-1000000, 2, 49, 30}, {0, 0, 60, 60}},
        {&sheet.View, {0, 0, 50, 40}, {0, 0, 1, 1}},
        {&sheet.View, {10, 10, 11, 11}, {0, 0, 60, 60}},
        {&wide.View, {0, 0, 50, 2}, {0, 0, 70000, 2}},
        {&wide.View, {-20, 0, 1, 2}, {0, 0, 70000, 2}},
        {&wide.View, {-3, 0, 40, 2}, {35000, 0, 70000, 2}},
        {&wide.View, {0, 0, 1, 1}, {69000, 0, 70000, 1}},
        {&wide.View, {-40000, 0, 30, 1}, {0, 0, 70000, 1}},
    };
    // Eleven cases with two blends, with and without key, make 44 comparisons. The destination is
    // not refilled, but Compare copies it anew each time, so one mismatch does not cause the next.
    for (const Case& c : cases) {
        for (Blend blend : {BlendAdd, BlendScaledAdd}) {
            for (bool key : {false, true}) {
                EXPECT_TRUE(
                    Compare(dest, *c.Source, c.Dest, c.SourceRect, false, blend, 77, key, 0));
            }
        }
    }
}

// Batches of passes from pre-scaled blocks against the reference drawing each pass on its own:
// blocks made under one colour key and reused under another, sizes on both sides of the largest
// block, rectangles across every edge, and passes naming no pattern.
TEST_P(BlendDifferentialTest, BatchesMatchThePassesDrawnOneByOne) {
    std::mt19937 random(31);
    constexpr int32_t Width = 70, Height = 50;
    // Besides plain tiles there are a single pixel, the whole source, a rectangle reaching 10
    // pixels beyond the source's right and bottom edges, and a strip 3 wide and 40 high.
    const std::vector<TRect> patterns = {{0, 0, 20, 20},   {20, 0, 40, 20}, {40, 20, 60, 40},
                                         {0, 40, 20, 60},  {5, 5, 6, 6},    {0, 0, 60, 60},
                                         {50, 50, 70, 70}, {30, 10, 33, 50}};
    for (const Format& format : Formats) {
        SCOPED_TRACE(format.Name);
        GuardedSurface dest(Width, Height, format.BitCount, format.Red, format.Green, format.Blue,
                            format.Palette);
        GuardedSurface source(60, 60, format.BitCount, format.Red, format.Green, format.Blue,
                              format.Palette);
        // Lives across batches on purpose, so that later batches meet blocks scaled by earlier
        // ones.
        ScaledPatterns scaled;
        for (int32_t batch = 0; batch < 60; ++batch) {
            if (batch % 20 == 0) {
                source.Randomize(random, 30);
                // Blocks scaled from the old pixels would no longer match the source that the
                // reference reads.
                scaled.Clear();
            }
            dest.Randomize(random, 10);
            const bool key = batch % 3 != 0;
            // Key and colour change while the blocks stay: batch 4 draws with key 0, batch 5 with
            // the value of pixel (3, 4), batch 6 without a key.
            const uint32_t colorKey = batch % 5 == 0 ? source.At(3, 4) : 0;
            std::vector<AdditivePass> passes(static_cast<size_t>(Uniform(random, 1, 200)));
            for (AdditivePass& pass : passes) {
                const int32_t w = Uniform(random, 1, 40);
                const int32_t h = random() % 5 == 0 ? Uniform(random, 1, 40) : w;
                const int32_t left = Uniform(random, -w - 3, Width + 3);
                const int32_t top = Uniform(random, -h - 3, Height + 3);
                // With eight patterns the index runs from -1 to 8, and both ends name none.
                pass = {{left, top, left + w, top + h},
                        Uniform(random, -1, static_cast<int32_t>(patterns.size())),
                        Uniform(random, -5, 300)};
            }
            GuardedSurface expected = dest;
            UseBlendKernels(nullptr);
            for (const AdditivePass& pass : passes) {
                // The reference loop has to skip these itself, as indexing the vector with -1 or 8
                // would be out of bounds; DrawAdditivePasses gets them unfiltered and must draw
                // nothing for them.
                if (pass.PatternIndex >= 0 &&
                    pass.PatternIndex < static_cast<int32_t>(patterns.size())) {
                    DrawAdditive(expected.View, pass.DestRect, patterns[pass.PatternIndex],
                                 source.View, key, colorKey, pass.Alpha);
                }
            }
            UseInstructionSet(GetParam());
            DrawAdditivePasses(dest.View, source.View, patterns, scaled, passes, key, colorKey);
            // Compared once the whole batch is drawn, so a failure names the batch but not the
            // pass that caused it.
            ASSERT_TRUE(dest.Bytes == expected.Bytes) << "batch " << batch;
        }
    }
}

// Runs the three tests once for each listed level, with the level as GetParam.
INSTANTIATE_TEST_SUITE_P(Levels, BlendDifferentialTest, testing::ValuesIn(ListedLevels(true)),
                         LevelTestName);

} // namespace
