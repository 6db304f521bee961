// The sprite sheet's pixels: named pixels, the colour rule and the shapes' outlines.

#include "drawing/SpriteSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Coordinates are within a cell, 0 to 19; larger ones would read the neighbouring pattern. Pattern
// 7 at (10, 9) is (30, 49) on the sheet.
uint32_t SheetPixel(int32_t pattern, int32_t x, int32_t y) {
    return SpriteSheetPicture().Rgb(20 * (pattern % 3) + x, 20 * (pattern / 3) + y);
}

TEST(SpriteSheetTest, NamedPatternPixels) {
    struct Case {
        int32_t Pattern, X, Y;
        uint32_t Rgb;
    };
    // The star's pixels show both halves of the colour rule on base 0x60FF00. Intensity 154 scales
    // red to 96 × 154 / 255 = 58, giving 0x3A9A00. Intensity 448 is 193 past full colour, so red
    // becomes 96 + 159 × 193 / 255 = 216 and blue 193, giving 0xD8FFC1.
    for (const Case& c :
         {Case{4, 10, 0, 0x000000}, Case{4, 0, 9, 0x000000}, Case{4, 10, 3, 0x00A200},
          Case{4, 10, 9, 0xFFFFFF}, Case{6, 10, 9, 0xFFC1C1}, Case{6, 0, 8, 0x780000},
          Case{6, 1, 9, 0x000000}, Case{7, 10, 9, 0xD8FFC1}, Case{7, 10, 0, 0x3A9A00},
          Case{0, 10, 10, 0xFFFFFF}}) {
        EXPECT_EQ(SheetPixel(c.Pattern, c.X, c.Y), c.Rgb)
            << "pattern " << c.Pattern << " at " << c.X << ", " << c.Y;
    }
}

TEST(SpriteSheetTest, ColumnsDifferOnlyInColourByTheColourRule) {
    for (int32_t row = 0; row < 3; ++row) {
        // The enum's values must stay in the order of the sheet's rows, because the row number is
        // cast straight to a shape.
        const SpriteShape shape = static_cast<SpriteShape>(row);
        for (int32_t column = 0; column < 3; ++column) {
            const uint32_t base = SpriteBaseColor(shape, column);
            for (int32_t y = 0; y < 20; ++y) {
                for (int32_t x = 0; x < 20; ++x) {
                    const int32_t i = SpriteIntensity(shape, x, y);
                    const uint32_t rgb = SheetPixel(3 * row + column, x, y);
                    for (int32_t shift : {16, 8, 0}) {
                        // A double, so that the divisions below keep their fractions.
                        const double b = (base >> shift) & 0xFF;
                        // Intensity up to 255 scales the base colour up from black; the part above
                        // 255 moves each channel from the base towards white, reached at 510.
                        const double exact =
                            b * std::min(i, 255) / 255 + (255 - b) * std::max(0, i - 255) / 255;
                        // Half a step allows rounding to the nearest value, with ties going either
                        // way, but not truncation.
                        ASSERT_LE(std::abs(static_cast<double>((rgb >> shift) & 0xFF) - exact), 0.5)
                            << row << " " << column << " " << x << " " << y;
                    }
                }
            }
        }
    }
    // The loop accepts whatever base SpriteBaseColor returns, so two actual values are pinned
    // here.
    EXPECT_EQ(SpriteBaseColor(SpriteShape::Star, 1), 0x60FF00u);
    EXPECT_EQ(SpriteBaseColor(SpriteShape::Glow, 2), 0x0006FFu);
}

TEST(SpriteSheetTest, GlowAndStarCoverTheirOutlines) {
    int32_t glowLit = 0, glowHot = 0, starLit = 0;
    // The bounds start inside out, so the first lit pixel sets all four.
    int32_t glowLeft = 20, glowRight = -1, glowTop = 20, glowBottom = -1;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const int32_t glow = SpriteIntensity(SpriteShape::Glow, x, y);
            if (glow > 0) {
                ++glowLit;
                // The comparison adds 1 for each pixel on its way to white.
                glowHot += glow > 255;
                glowLeft = std::min(glowLeft, x);
                glowRight = std::max(glowRight, x);
                glowTop = std::min(glowTop, y);
                glowBottom = std::max(glowBottom, y);
            }
            starLit += SpriteIntensity(SpriteShape::Star, x, y) > 0;
        }
    }
    EXPECT_EQ(glowLit, 249);
    EXPECT_EQ(glowHot, 61);
    // Columns 2 to 18 and rows 1 to 17 are 17 pixels each way, which puts the glow's centre at
    // (10, 9) and not (10, 10).
    EXPECT_EQ(glowLeft, 2);
    EXPECT_EQ(glowRight, 18);
    EXPECT_EQ(glowTop, 1);
    EXPECT_EQ(glowBottom, 17);
    EXPECT_EQ(starLit, 131);
    EXPECT_EQ(SpriteIntensity(SpriteShape::Star, 5, 19), 84);  // a foot
    EXPECT_EQ(SpriteIntensity(SpriteShape::Star, 19, 8), 154); // right arm
}

struct RingFigures {
    int32_t Count, Mean, Lowest, Highest;
};

TEST(SpriteSheetTest, SparkleRingsMeetTheirFigures) {
    // Ring r holds the pixels at a distance of at least r and less than r + 1 from (10, 10). The
    // farthest is the corner (0, 0) at √200 ≈ 14.1, alone in ring 14, hence 15 rings. The counts
    // add up to the cell's 400 pixels.
    const RingFigures expected[15] = {{1, 510, 510, 510},  {8, 438, 392, 472},  {16, 306, 186, 392},
                                      {20, 226, 136, 334}, {24, 186, 108, 320}, {40, 144, 10, 268},
                                      {36, 114, 10, 230},  {48, 87, 10, 184},   {56, 67, 10, 208},
                                      {56, 50, 10, 134},   {50, 43, 10, 160},   {20, 38, 10, 106},
                                      {20, 29, 10, 76},    {4, 19, 10, 44},     {1, 10, 10, 10}};
    int32_t count[15] = {}, sum[15] = {}, lowest[15], highest[15] = {};
    // Higher than any intensity, so the first pixel of a ring replaces it.
    std::fill(std::begin(lowest), std::end(lowest), 1000);
    std::set<int32_t> haze;
    for (int32_t level : {10, 44, 76, 106, 134, 160, 184, 208, 230, 250}) {
        // Haze comes in ten levels, each as it is or 2 higher: 10 or 12, 44 or 46, up to 250 or
        // 252.
        haze.insert(level);
        haze.insert(level + 2);
    }
    int32_t whiteHot = 0;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const int32_t i = SpriteIntensity(SpriteShape::Sparkle, x, y);
            const int32_t d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
            // Rounded down: (13, 6) has d2 = 9 + 16 = 25 and falls in ring 5, (12, 8) has 8 and
            // falls in ring 2.
            const int32_t ring = static_cast<int32_t>(std::floor(std::sqrt(d2)));
            ++count[ring];
            sum[ring] += i;
            lowest[ring] = std::min(lowest[ring], i);
            highest[ring] = std::max(highest[ring], i);
            if (i > 255) {
                ++whiteHot;
                EXPECT_LT(std::sqrt(d2), 5.4) << x << ", " << y;
            }
            // Besides haze, only 268 to 472 may occur, and 510 at the centre alone; 260 or 500
            // would fail anywhere.
            const bool allowed = haze.count(i) || (i >= 268 && i <= 472) || (i == 510 && d2 == 0);
            EXPECT_TRUE(allowed) << i << " at " << x << ", " << y;
        }
    }
    for (int32_t r = 0; r < 15; ++r) {
        EXPECT_EQ(count[r], expected[r].Count) << "ring " << r;
        EXPECT_EQ(static_cast<int32_t>(std::lround(double(sum[r]) / count[r])), expected[r].Mean)
            << "ring " << r;
        EXPECT_EQ(lowest[r], expected[r].Lowest) << "ring " << r;
        EXPECT_EQ(highest[r], expected[r].Highest) << "ring " << r;
    }
    EXPECT_EQ(whiteHot, 30);
}

TEST(SpriteSheetTest, SparklesLongestRayRunsUpAndRight) {
    // The farthest bright pixel marks the end of the longest ray.
    double farthest = 0;
    int32_t fx = 0, fy = 0;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const double d = std::hypot(x - 10, y - 10);
            // The strict comparison keeps the first of equally distant pixels, in row order.
            if (SpriteIntensity(SpriteShape::Sparkle, x, y) >= 134 && d > farthest) {
                farthest = d;
                fx = x;
                fy = y;
            }
        }
    }
    EXPECT_GT(fx, 10);
    // Rows count downwards, so a smaller y is higher up.
    EXPECT_LT(fy, 10);
    EXPECT_GE(farthest, 9.0);
}

// Reads up to four bytes, lowest first: 66 2A 00 00 in hex gives 0x2A66 = 10854. It checks no
// bounds, so the caller must know the size.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int32_t bytes) {
    uint32_t v = 0;
    for (int32_t i = 0; i < bytes; ++i) {
        v |= uint32_t{b[at + i]} << (8 * i);
    }
    return v;
}

TEST(SpriteSheetTest, BitmapFileIsBottomUp24BitWithoutPalette) {
    const std::vector<uint8_t> bmp = SpriteSheetBmp();
    // A row is 60 × 3 = 180 bytes, already a multiple of four, so there is no padding and 60 rows
    // take 10800. The headers take 14 + 40. A wrong size ends the test here, before the reads
    // below could run past the end.
    ASSERT_EQ(bmp.size(), 54u + 10800u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le(bmp, 2, 4), 10854u);
    EXPECT_EQ(Le(bmp, 10, 4), 54u);
    EXPECT_EQ(Le(bmp, 14, 4), 40u);
    EXPECT_EQ(Le(bmp, 18, 4), 60u);
    // A positive height is what marks the rows as stored bottom-up.
    EXPECT_EQ(Le(bmp, 22, 4), 60u);
    EXPECT_EQ(Le(bmp, 28, 2), 24u);
    EXPECT_EQ(Le(bmp, 30, 4), 0u);
    EXPECT_EQ(Le(bmp, 46, 4), 0u);
    const Picture& sheet = SpriteSheetPicture();
    // The file's first row is the picture's last; blue, green, red.
    for (int32_t x = 0; x < 60; ++x) {
        // Blue, green, red read lowest byte first gives 0xRRGGBB, the same form as Rgb.
        EXPECT_EQ(Le(bmp, 54 + 3 * x, 3), sheet.Rgb(x, 59));
        EXPECT_EQ(Le(bmp, 54 + 59 * 180 + 3 * x, 3), sheet.Rgb(x, 0));
    }

    const std::string path = testing::TempDir() + "sheet.bmp";
    ASSERT_TRUE(WriteSpriteSheetBmp(path));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
    EXPECT_EQ(written, bmp);
    // Closed first, because Windows does not delete a file that is still open.
    file.close();
    std::remove(path.c_str());
    EXPECT_FALSE(WriteSpriteSheetBmp(testing::TempDir() + "no-such-dir/sheet.bmp"));
}

} // namespace
