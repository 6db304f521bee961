// The video's lines of text: mixed directions in visual order (read from the clusters the shaper
// gives, not from pixels), cuts with the ellipsis at the logical end and never inside a cluster,
// the line inside its box, and lines without right-to-left text shaped as one HarfBuzz run.

#include "tools/render/ffmpeg/TextDrawing.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A start-aligned line in a box of the given width, 40 pixels from the frame's left.
TextLine Box(int32_t width) {
    TextLine line;
    line.Box = {40, 20, width, 60};
    line.FontPixels = 40;
    line.Baseline = 65;
    return line;
}

class TextDrawingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(drawing_.Open(Font, error)) << error;
    }

    LineLayout Lay(const std::string& text, int32_t width = 1800) {
        std::u32string missing;
        LineLayout layout = drawing_.Layout(text, Box(width), missing);
        EXPECT_TRUE(missing.empty()) << text;
        return layout;
    }

    TextDrawing drawing_;
};

// The clusters from left to right, one entry for the glyphs of one cluster.
std::vector<uint32_t> Clusters(const LineLayout& layout) {
    std::vector<uint32_t> clusters;
    for (const PlacedGlyph& glyph : layout.Glyphs) {
        if (clusters.empty() || clusters.back() != glyph.Cluster) {
            clusters.push_back(glyph.Cluster);
        }
    }
    return clusters;
}

std::vector<uint32_t> Span(uint32_t first, uint32_t last) {
    std::vector<uint32_t> span;
    for (uint32_t i = first; first <= last ? i <= last : i >= last; first <= last ? ++i : --i) {
        span.push_back(i);
        if (i == last) {
            break;
        }
    }
    return span;
}

std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> joined;
    for (const auto& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

TEST_F(TextDrawingTest, MixedLinesComeInVisualOrder) {
    struct Case {
        const char* Name;
        const char* Text;
        bool RightToLeft;
        std::vector<uint32_t> Clusters; // left to right
    };
    const Case cases[] = {
        {"pure LTR", "Night Drive 1984", false, Span(0, 15)},
        {"pure RTL", "שיר אהבה", true, Span(7, 0)},
        // The year and the Latin each keep their order, in the Hebrew's; the spaces between
        // them go with the Hebrew paragraph.
        {"Hebrew, a year and feat.", "אהבה 1999 feat. Dan", true,
         Join({Span(10, 18), {9}, Span(5, 8), {4}, Span(3, 0)})},
        // Digits after Latin are the Latin's.
        {"Hebrew, feat. and a year", "אהבה feat. Dan 1999", true,
         Join({Span(5, 18), {4}, Span(3, 0)})},
        // Arabic's digits follow it as Arabic numbers, still left to right.
        {"Arabic, a year and a band", "أغنية 2020 Band", true,
         Join({Span(11, 14), {10}, Span(6, 9), {5}, Span(4, 0)})},
        // A Latin first letter makes the paragraph left to right: the Hebrew and the number
        // after it are one right-to-left stretch.
        {"Latin, then Hebrew and a digit", "Song שלום 2", false,
         Join({Span(0, 4), {10}, {9}, Span(8, 5)})},
        // Digits and punctuation are not strong: the first Hebrew letter decides.
        {"digits before Hebrew", "1999 - אהבה", true, Join({Span(10, 4), Span(0, 3)})},
        // A browser's dir=auto finds the first strong letter inside an isolate too. The
        // isolate's marks, which no font has, are no missing characters.
        {"a Latin isolate before Hebrew", "\u2067abc\u2069 שיר", false,
         Join({Span(0, 5), Span(8, 6)})},
        // Brackets around Latin in a Hebrew line belong to the Hebrew.
        {"Hebrew with a bracketed word", "שלום (Live)", true,
         Join({{10}, Span(6, 9), {5}, {4}, Span(3, 0)})},
    };
    for (const Case& c : cases) {
        const LineLayout layout = Lay(c.Text);
        EXPECT_EQ(layout.RightToLeft, c.RightToLeft) << c.Name;
        EXPECT_FALSE(layout.Cut) << c.Name;
        EXPECT_EQ(Clusters(layout), c.Clusters) << c.Name;
    }
    // A right-to-left run mirrors its brackets: its leftmost glyph, the closing bracket, is drawn
    // as the opening one.
    EXPECT_EQ(Lay("שלום (Live)").Glyphs.front().Glyph, Lay("(Live)").Glyphs.front().Glyph);
    // Each script is shaped as itself: Arabic after Hebrew, in one right-to-left stretch of one
    // font, still takes its joined forms.
    const LineLayout both = Lay("שלום نور"), alone = Lay("نور");
    ASSERT_GE(both.Glyphs.size(), alone.Glyphs.size());
    for (size_t g = 0; g < alone.Glyphs.size(); ++g) {
        EXPECT_EQ(both.Glyphs[g].Glyph, alone.Glyphs[g].Glyph) << "Arabic glyph " << g;
    }
}

// Glyph by glyph, what HarfBuzz makes of the whole line in one run with the direction and script
// it guesses: how lines were drawn before the order of directions was added, and must still be.
TEST_F(TextDrawingTest, LinesWithoutRightToLeftTextAreOneRun) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, Font, 0, &face), 0);
    for (const char* text : {"AVATAR Wolf - Tokyo (1999)", "Über Straße, naïve café",
                             "Звёздная ночь feat. Anna", "1, 2, 3... 4"}) {
        const LineLayout layout = Lay(text);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(layout.Pixels));
        hb_font_t* font = hb_ft_font_create_referenced(face);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text, -1, 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        ASSERT_EQ(layout.Glyphs.size(), count) << text;
        int64_t pen = 40 * 64;
        for (unsigned g = 0; g < count; ++g) {
            const PlacedGlyph& glyph = layout.Glyphs[g];
            EXPECT_EQ(glyph.Glyph, infos[g].codepoint) << text << " glyph " << g;
            EXPECT_EQ(glyph.X, pen) << text << " glyph " << g;
            EXPECT_EQ(glyph.Advance, positions[g].x_advance) << text << " glyph " << g;
            EXPECT_EQ(glyph.OffsetX, positions[g].x_offset) << text << " glyph " << g;
            EXPECT_EQ(glyph.OffsetY, positions[g].y_offset) << text << " glyph " << g;
            pen += positions[g].x_advance;
        }
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// A line too long for its box is cut with the ellipsis at the logical end of the text: the left
// end of a right-to-left line, whatever direction the part cut into runs. The line ends at the
// box's edge it starts from, no glyph outside, and no ink drawn outside the box.
TEST_F(TextDrawingTest, CutLinesEndInAnEllipsisAtTheirLogicalEnd) {
    std::string hebrew, latin;
    for (int i = 0; i < 12; ++i) {
        hebrew += "שיר ארוך ";
        latin += "Long title ";
    }
    struct Case {
        const char* Name;
        std::string Text;
        bool RightToLeft;
    };
    const Case cases[] = {
        {"Hebrew", hebrew, true},
        {"Latin", latin, false},
        {"Hebrew cut in its Latin", "שיר " + latin, true},
        {"Latin cut in its Hebrew", "Song " + hebrew, false},
    };
    const int32_t width = 500;
    for (const Case& c : cases) {
        const TextLine line = Box(width);
        const LineLayout layout = Lay(c.Text, width);
        ASSERT_TRUE(layout.Cut) << c.Name;
        ASSERT_FALSE(layout.Glyphs.empty()) << c.Name;
        EXPECT_EQ(layout.RightToLeft, c.RightToLeft) << c.Name;
        EXPECT_EQ(layout.Text.back(), U'\u2026') << c.Name;
        EXPECT_EQ(layout.Pixels, 28) << c.Name; // shrunk to seven tenths first
        const uint32_t ellipsis = static_cast<uint32_t>(layout.Text.size() - 1);
        const PlacedGlyph& end = c.RightToLeft ? layout.Glyphs.front() : layout.Glyphs.back();
        EXPECT_EQ(end.Cluster, ellipsis) << c.Name;
        const int64_t left = int64_t{line.Box.X} * 64, right = left + int64_t{width} * 64;
        const PlacedGlyph &first = layout.Glyphs.front(), &last = layout.Glyphs.back();
        EXPECT_GE(first.X, left) << c.Name;
        EXPECT_LE(last.X + last.Advance, right) << c.Name;
        EXPECT_EQ(c.RightToLeft ? last.X + last.Advance : first.X, c.RightToLeft ? right : left)
            << c.Name;

        RgbImage frame(700, 100);
        std::u32string missing;
        drawing_.Draw(c.Text, line, 0xFFFFFF, frame, missing);
        int32_t inkLeft = frame.Width, inkRight = -1, outside = 0;
        for (int32_t y = 0; y < frame.Height; ++y) {
            for (int32_t x = 0; x < frame.Width; ++x) {
                if (frame.Row(y)[x * 3] == 0) {
                    continue;
                }
                const bool inside = x >= line.Box.X && x < line.Box.X + width && y >= line.Box.Y &&
                                    y < line.Box.Y + line.Box.Height;
                outside += inside ? 0 : 1;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
        EXPECT_EQ(outside, 0) << c.Name;
        // The ink starts at the box's edge the line starts from.
        if (c.RightToLeft) {
            EXPECT_GE(inkRight, line.Box.X + width - 10) << c.Name;
        } else {
            EXPECT_LT(inkLeft, line.Box.X + 10) << c.Name;
        }
    }
}

// Wherever a line is cut, no cluster loses part of itself: DejaVu's ligatures (ffi, fi, fl) are
// clusters of several letters, kept whole or left out, in either direction.
TEST_F(TextDrawingTest, CutsFallBetweenClusters) {
    std::string latin, hebrew = "אהבה ";
    for (int i = 0; i < 8; ++i) {
        latin += "Official fluffy affinity ";
    }
    hebrew += latin;
    for (const std::string& text : {latin, hebrew}) {
        const LineLayout whole = Lay(text, 100000);
        ASSERT_FALSE(whole.Cut);
        std::set<size_t> starts;
        for (const PlacedGlyph& glyph : whole.Glyphs) {
            starts.insert(glyph.Cluster);
        }
        int cutInLigatures = 0;
        for (int32_t width = 150; width < 900; width += 3) {
            const LineLayout layout = Lay(text, width);
            ASSERT_TRUE(layout.Cut) << width;
            const size_t kept = layout.Text.size() - 1;
            EXPECT_TRUE(starts.count(kept) != 0)
                << "cut inside a cluster at " << kept << " in " << width;
            cutInLigatures += layout.Text.find(U"ffi\u2026") != std::u32string::npos ? 1 : 0;
        }
        EXPECT_GT(cutInLigatures, 0) << "no width cuts after a ligature";
    }
}

} // namespace
