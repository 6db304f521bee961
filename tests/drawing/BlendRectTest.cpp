// BlendRect's results per format: scaling, saturation, truncation and clipping.

#include "TestSurfaces.h"

#include "drawing/BlendRect.h"
#include "drawing/DrawAdditive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every case runs on the reference and on each kernel level this processor has.
class BlendRectTest : public testing::TestWithParam<KernelChoice> {
  protected:
    // GTEST_SKIP returns from SetUp, and googletest then leaves out the test body but still calls
    // TearDown, so the chosen level is put back after a skipped case as well.
    void SetUp() override {
        if (!UseKernels(GetParam())) {
            GTEST_SKIP() << "processor lacks this kernel level";
        }
    }
    void TearDown() override { UseChosenLevel(); }
};

// The arguments are width, height, bits per pixel and the red, green and blue masks.
GuardedSurface Make565(int32_t w, int32_t h) {
    return {w, h, 16, 0xF800, 0x07E0, 0x001F};
}
GuardedSurface Make555(int32_t w, int32_t h) {
    return {w, h, 16, 0x7C00, 0x03E0, 0x001F};
}
GuardedSurface Make8888(int32_t w, int32_t h) {
    return {w, h, 32, 0xFF0000, 0xFF00, 0xFF};
}

// Expected is the whole destination pixel after the draw, not a single channel.
struct AlphaCase {
    int32_t Alpha;
    uint32_t Expected;
};

// At Alpha 128 red 10 widens to 80 and white's 248 scales to 248 * 128 >> 8 = 124; the sum 204
// narrows to 204 >> 3 = 25. Green gives 80 + 126 = 206, then 51, and blue 40 + 124 = 164, then 20,
// which packs to 0xCE74. At Alpha 1 the scaled source is 248 >> 8 = 0, so the pixel keeps its
// value, as it must for zero and negative strengths. Strengths above 255 act as full strength.
TEST_P(BlendRectTest, Rgb565AddsScaledSaturatedAndTruncated) {
    // Red 10, green 20, blue 5 under full white; each case draws one pixel.
    for (const AlphaCase& c :
         {AlphaCase{128, 0xCE74}, AlphaCase{255, 0xFFFF}, AlphaCase{300, 0xFFFF},
          AlphaCase{1, 0x5285}, AlphaCase{0, 0x5285}, AlphaCase{-7, 0x5285}}) {
        GuardedSurface dest = Make565(1, 1);
        GuardedSurface source = Make565(1, 1);
        dest.Set(0, 0, 0x5285);
        source.Set(0, 0, 0xFFFF);
        // The colour key 0 is switched on but cannot match the white source, so every unchanged
        // result here comes from the strength.
        DrawAdditive(dest.View, {0, 0, 1, 1}, {0, 0, 1, 1}, source.View, true, 0, c.Alpha);
        EXPECT_EQ(dest.At(0, 0), c.Expected) << "Alpha " << c.Alpha;
    }
}

// Scaling divides by 256, not 255: 255 * 254 >> 8 is 253, hence 0xFD. In the last case red is 128
// + (255 * 128 >> 8) = 255, green is 255 + 1 held at 255, and blue is 1 + 1 = 2. The destination's
// top bytes 0xFF and 0xAB come out as zero because a written pixel is rebuilt from its three
// channels.
TEST_P(BlendRectTest, Xrgb8888AddsAlmostAllAt254AndClearsTheTopByte) {
    for (const auto& [alpha, destPixel, sourcePixel, expected] :
         std::vector<std::tuple<int32_t, uint32_t, uint32_t, uint32_t>>{
             {254, 0x00000000, 0x00FFFFFF, 0x00FDFDFD},
             {255, 0x00000000, 0x00FFFFFF, 0x00FFFFFF},
             {255, 0xFF102030, 0x00010101, 0x00112131},
             {128, 0xAB80FF01, 0x00FF0202, 0x00FFFF02}}) {
        // Wide enough for every vector width, so the pixel goes through the fast paths.
        GuardedSurface dest = Make8888(9, 1);
        GuardedSurface source = Make8888(9, 1);
        dest.Fill(destPixel);
        source.Fill(sourcePixel);
        DrawAdditive(dest.View, {0, 0, 9, 1}, {0, 0, 9, 1}, source.View, true, 0, alpha);
        // Nine pixels leave one over after blocks of two, four or eight, so checking each column
        // compares the end of the row with the rest.
        for (int32_t x = 0; x < 9; ++x) {
            EXPECT_EQ(dest.At(x, 0), expected) << "Alpha " << alpha << " x " << x;
        }
    }
}

TEST_P(BlendRectTest, ColourKeyLeavesDestinationBitsThatAWriteWouldClear) {
    GuardedSurface dest = Make555(2, 1);
    GuardedSurface source = Make555(2, 1);
    // Bit 15 lies in no 5-5-5 channel, so it shows whether a pixel was written: a blend clears it,
    // while a keyed pixel keeps it even though adding black would change no channel.
    dest.Fill(0x8000 | 0x0421);
    source.Set(0, 0, 0x0001);
    source.Set(1, 0, 0x0000); // black: the key
    DrawAdditive(dest.View, {0, 0, 2, 1}, {0, 0, 2, 1}, source.View, true, 0, 255);
    // Blue 1 + 1 gives 2 and bit 15 is gone, so 0x8421 becomes 0x0422.
    EXPECT_EQ(dest.At(0, 0), 0x0422u);
    EXPECT_EQ(dest.At(1, 0), 0x8421u);

    // Same on 32 bits, where only the low 24 bits of the source take part in the comparison.
    GuardedSurface dest32 = Make8888(12, 1);
    GuardedSurface source32 = Make8888(12, 1);
    dest32.Fill(0x7F000010);
    // The low 24 bits equal the key 0 although the top byte is 0xEE, so the first draw must pass
    // over every pixel. The second draw, with the key off, adds black and so changes nothing but
    // the destination's top byte.
    source32.Fill(0xEE000000);
    BlendRect(dest32.View, source32.View, {0, 0, 12, 1}, {0, 0, 12, 1}, BlendAdd, 255, true, 0);
    EXPECT_EQ(dest32.At(11, 0), 0x7F000010u);
    BlendRect(dest32.View, source32.View, {0, 0, 12, 1}, {0, 0, 12, 1}, BlendAdd, 255, false, 0);
    EXPECT_EQ(dest32.At(11, 0), 0x00000010u);
}

// A 20 by 20 source whose pixel at (x, y) has blue x + 1 and green y + 1.
GuardedSurface CoordinateSource() {
    // Counting from one keeps every pixel different from the key 0, so a zero in the destination
    // can only mean that nothing was drawn there.
    GuardedSurface source = Make8888(20, 20);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            source.Set(x, y, static_cast<uint32_t>(((y + 1) << 8) | (x + 1)));
        }
    }
    return source;
}

// The lists follow from a 16.16 step that is cut to an integer and multiplied by the column, with
// no half-pixel offset. For size 14 the step is 20 * 65536 / 14 = 93622, so column 7 reads 7 *
// 93622 >> 16 = 9, although the exact quotient is 10. A kernel that rounds the step or computes
// each position exactly fails here. Size 21 enlarges: its step is 62415, so columns 0 and 1 both
// read source column 0.
TEST_P(BlendRectTest, SamplesTheSourceColumnsOfEachSize) {
    const GuardedSurface source = CoordinateSource();
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> cases = {
        {4, {0, 5, 10, 15}},
        {7, {0, 2, 5, 8, 11, 14, 17}},
        {10, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {14, {0, 1, 2, 4, 5, 7, 8, 9, 11, 12, 14, 15, 17, 18}},
        {19, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {21, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const auto& [size, columns] : cases) {
        GuardedSurface dest = Make8888(30, 30);
        // On a black destination the sum at full strength is the source pixel itself, so its blue
        // and green bytes name the column and row that were sampled.
        dest.Fill(0);
        BlendRect(dest.View, source.View, {0, 0, size, size}, {0, 0, 20, 20}, BlendAdd, 255, true,
                  0);
        for (int32_t i = 0; i < size; ++i) {
            EXPECT_EQ(static_cast<int32_t>(dest.At(i, 0) & 0xFF) - 1, columns[i])
                << "size " << size << " column " << i;
            EXPECT_EQ(static_cast<int32_t>((dest.At(0, i) >> 8) & 0xFF) - 1, columns[i])
                << "size " << size << " row " << i;
        }
        // The first pixel past the right and bottom edges must stay untouched.
        EXPECT_EQ(dest.At(size, 0), 0u);
        EXPECT_EQ(dest.At(0, size), 0u);
    }
}

// Clipping has to move the starting sample, not change the step or restart at source column 0. The
// first visible column is 3 * 93622 >> 16 = 4.
TEST_P(BlendRectTest, ClippedRectangleSamplesAsTheUnclippedOneWould) {
    const GuardedSurface source = CoordinateSource();
    GuardedSurface clipped = Make8888(40, 40);
    GuardedSurface whole = Make8888(40, 40);
    clipped.Fill(0);
    whole.Fill(0);
    // 14 wide from x = -3: StepX 93622, ClipSkipX 3, so the surface's column 0 shows column 4.
    BlendRect(clipped.View, source.View, {-3, 5, 11, 19}, {0, 0, 20, 20}, BlendAdd, 255, true, 0);
    BlendRect(whole.View, source.View, {0, 5, 14, 19}, {0, 0, 20, 20}, BlendAdd, 255, true, 0);
    EXPECT_EQ((clipped.At(0, 5) & 0xFF) - 1, 4u);
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            // Column x of the clipped surface is column x + 3 of the rectangle, whose right edge
            // at 11 ends the visible part; everywhere else must still be black.
            const uint32_t expected = x < 11 && y >= 5 && y < 19 ? whole.At(x + 3, y) : 0;
            ASSERT_EQ(clipped.At(x, y), expected) << x << ", " << y;
        }
    }
}

TEST_P(BlendRectTest, DrawsOnlyThePartInsideTheSurface) {
    struct Case {
        TRect Dest;
        int32_t Drawn;
    };
    // In order: a 5 by 5 corner, a rectangle starting just past the right edge, one of zero width,
    // one with its bottom above its top, one ending at the left edge, and one 200000 wide of which
    // 3 full rows are visible.
    for (const Case& c : {Case{{395, 295, 409, 309}, 25}, Case{{400, 0, 414, 14}, 0},
                          Case{{10, 10, 10, 24}, 0}, Case{{10, 24, 24, 10}, 0},
                          Case{{-14, 0, 0, 14}, 0}, Case{{-100000, -5, 100000, 3}, 400 * 3}}) {
        GuardedSurface dest = Make8888(400, 300);
        dest.Fill(0);
        GuardedSurface source = Make8888(20, 20);
        source.Fill(0x00010203);
        // This copy is taken before the draw so that the margins at both ends of the buffer can be
        // compared byte for byte, which catches writes that the pixel count cannot see.
        const GuardedSurface before = dest;
        BlendRect(dest.View, source.View, c.Dest, {0, 0, 20, 20}, BlendAdd, 255, true, 0);
        int32_t drawn = 0;
        for (int32_t y = 0; y < 300; ++y) {
            for (int32_t x = 0; x < 400; ++x) {
                if (dest.At(x, y) != 0) {
                    ++drawn;
                    EXPECT_TRUE(x >= c.Dest.Left && x < c.Dest.Right && y >= c.Dest.Top &&
                                y < c.Dest.Bottom);
                }
            }
        }
        EXPECT_EQ(drawn, c.Drawn) << c.Dest.Left << ", " << c.Dest.Top;
        EXPECT_TRUE(std::equal(dest.Bytes.begin(), dest.Bytes.begin() + GuardedSurface::Margin,
                               before.Bytes.begin()));
        EXPECT_TRUE(std::equal(dest.Bytes.end() - GuardedSurface::Margin, dest.Bytes.end(),
                               before.Bytes.end() - GuardedSurface::Margin));
    }
}

// A destination rectangle is clipped, but a source rectangle that leaves the 20 by 20 source by
// even one pixel, or is empty or reversed, draws nothing at all. With a white source and the key
// off, any drawing would show.
TEST_P(BlendRectTest, RefusesSourceRectanglesOutsideTheSource) {
    for (const TRect& sourceRect : {TRect{-1, 0, 20, 20}, TRect{0, 0, 21, 20}, TRect{0, 0, 20, 21},
                                    TRect{5, 0, 5, 20}, TRect{0, 9, 20, 8}}) {
        GuardedSurface dest = Make8888(30, 30);
        dest.Fill(0);
        GuardedSurface source = Make8888(20, 20);
        source.Fill(0x00FFFFFF);
        BlendRect(dest.View, source.View, {0, 0, 20, 20}, sourceRect, BlendAdd, 255, false, 0);
        EXPECT_EQ(dest.At(0, 0), 0u) << sourceRect.Left << " " << sourceRect.Right;
        EXPECT_EQ(dest.At(10, 10), 0u);
    }
}

// Palette indices are not colours and cannot be added, so the source index replaces the
// destination's. Index 0 matches the key and leaves the 7, a value absent from the source row.
TEST_P(BlendRectTest, PaletteDestinationCopiesIndicesWhateverTheStrength) {
    GuardedSurface dest(6, 1, 8, 0, 0, 0, true);
    GuardedSurface source(6, 1, 8, 0, 0, 0, true);
    dest.Fill(7);
    const uint8_t indices[6] = {0, 3, 200, 0, 255, 1};
    for (int32_t x = 0; x < 6; ++x) {
        source.Set(x, 0, indices[x]);
    }
    for (int32_t alpha : {1, 128, 999}) {
        // Each strength gets its own copy, so a result cannot be left over from the pass before.
        GuardedSurface drawn = dest;
        DrawAdditive(drawn.View, {0, 0, 6, 1}, {0, 0, 6, 1}, source.View, true, 0, alpha);
        for (int32_t x = 0; x < 6; ++x) {
            EXPECT_EQ(drawn.At(x, 0), indices[x] == 0 ? 7u : indices[x]) << alpha << " " << x;
        }
    }
}

// The empty choice stands for the reference; levels this processor lacks may be in the list, since
// SetUp skips them.
std::vector<KernelChoice> ReferenceAndLevels() {
    std::vector<KernelChoice> choices = {std::nullopt};
    for (const SimdLevel level : ListedLevels(true)) {
        choices.emplace_back(level);
    }
    return choices;
}

INSTANTIATE_TEST_SUITE_P(Levels, BlendRectTest, testing::ValuesIn(ReferenceAndLevels()),
                         KernelChoiceName);

} // namespace
