// The places in a video frame: the fountain never stretched, everything inside the frame and
// nothing over anything else, the panel only where there is room.

#include "offscreen/VideoLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Far edges are compared with <=, so a box may lie flush against the outer one: {0, 0, 1440, 1080}
// is inside a 1920 by 1080 frame although both end at y 1080.
bool Inside(const LayoutRect& inner, const LayoutRect& outer) {
    return inner.X >= outer.X && inner.Y >= outer.Y &&
           inner.X + inner.Width <= outer.X + outer.Width &&
           inner.Y + inner.Height <= outer.Y + outer.Height;
}

// The comparisons are strict, so boxes that only share an edge do not overlap: a panel starting at
// x 1440 is clear of a fountain 1440 wide at x 0. An empty box overlaps nothing, which lets the
// lines be checked against a cover that was not laid out.
bool Overlap(const LayoutRect& a, const LayoutRect& b) {
    return !a.Empty() && !b.Empty() && a.X < b.X + b.Width && b.X < a.X + a.Width &&
           a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

// Asks for all three text lines and the cover, so whatever the layout then leaves out was left out
// for want of room and not because it was not requested.
VideoLayoutRequest Everything(int32_t width, int32_t height, VideoFit fit) {
    VideoLayoutRequest request;
    request.Width = width;
    request.Height = height;
    request.Fit = fit;
    request.Title = request.Artist = request.Album = request.Cover = true;
    return request;
}

TEST(VideoLayoutTest, FourByThreeFramesHoldTheFountainAloneWhateverIsAsked) {
    for (const auto& [width, height] : {std::pair{400, 300}, {1200, 900}, {1600, 1200}}) {
        for (const VideoFit fit : {VideoFit::Whole, VideoFit::Fill}) {
            const VideoLayout layout = LayOutVideoFrame(Everything(width, height, fit));
            EXPECT_TRUE(layout.FountainOnly()) << width << "x" << height;
            EXPECT_TRUE(layout.Panel.Empty());
            EXPECT_TRUE(layout.Cover.Empty());
            EXPECT_EQ(layout.LineCount, 0);
            // These widths are exact multiples of 400 (1200 / 400 = 3), so both fits must agree on
            // the scale.
            EXPECT_EQ(layout.WholeScale, width / 400);
        }
    }
}

TEST(VideoLayoutTest, TheSiteShapesPutThePanelBesideOrBelow) {
    struct Case {
        int32_t Width, Height;
        VideoFit Fit;
        LayoutRect Fountain;
        int32_t WholeScale;
        bool Beside;
    };
    // Whole takes the largest multiple of 400 by 300 that fits: 2160 / 300 = 7.2 gives 7, so 2800
    // by 2100, and the (2160 - 2100) / 2 = 30 left above is also the left margin. Fill runs to the
    // frame's edge, and its scale is rounded up: 1440 / 400 = 3.6 gives 4.
    const Case cases[] = {
        {1920, 1080, VideoFit::Whole, {90, 90, 1200, 900}, 3, true},
        {1920, 1080, VideoFit::Fill, {0, 0, 1440, 1080}, 4, true},
        {1280, 720, VideoFit::Whole, {60, 60, 800, 600}, 2, true},
        {3840, 2160, VideoFit::Whole, {30, 30, 2800, 2100}, 7, true},
        {1080, 1920, VideoFit::Whole, {140, 140, 800, 600}, 2, false},
        {1080, 1920, VideoFit::Fill, {0, 0, 1080, 810}, 3, false},
        {1080, 1080, VideoFit::Whole, {140, 140, 800, 600}, 2, false},
        {1080, 1080, VideoFit::Fill, {0, 0, 1080, 810}, 3, false},
    };
    for (const Case& c : cases) {
        const VideoLayout layout = LayOutVideoFrame(Everything(c.Width, c.Height, c.Fit));
        const std::string name = std::to_string(c.Width) + "x" + std::to_string(c.Height);
        EXPECT_EQ(layout.Fountain, c.Fountain) << name;
        EXPECT_EQ(layout.WholeScale, c.WholeScale) << name;
        // An empty panel ends the test here, because the position checks below mean nothing
        // without one.
        ASSERT_FALSE(layout.Panel.Empty()) << name;
        if (c.Beside) {
            EXPECT_GE(layout.Panel.X, layout.Fountain.X + layout.Fountain.Width) << name;
        } else {
            EXPECT_GE(layout.Panel.Y, layout.Fountain.Y + layout.Fountain.Height) << name;
        }
        EXPECT_FALSE(layout.Cover.Empty()) << name;
        EXPECT_EQ(layout.Cover.Width, layout.Cover.Height) << name;
        // Must hold before Lines[0] and Lines[1] are read. The album line is not insisted on for
        // these shapes.
        ASSERT_GE(layout.LineCount, 2) << name;
        EXPECT_EQ(layout.Lines[0].Role, TextRole::Title);
        EXPECT_EQ(layout.Lines[1].Role, TextRole::Artist);
        // The title is the largest line.
        EXPECT_GT(layout.Lines[0].FontPixels, layout.Lines[1].FontPixels) << name;
    }
}

// Every shape, every fit, every choice of parts: the fountain keeps its shape, and everything
// lies inside the frame (the cover and lines inside the panel) and apart.
TEST(VideoLayoutTest, EveryShapeKeepsThePartsInsideAndApart) {
    // Hand-picked extremes: frames smaller than 400 by 300, just below and just above it, and
    // strips only 2 pixels wide or high.
    std::vector<std::pair<int32_t, int32_t>> sizes = {
        {2, 2},    {398, 298}, {400, 300},  {402, 300},  {640, 480},  {3840, 3840},
        {3840, 2}, {2, 3840},  {1000, 560}, {560, 1000}, {1920, 800}, {3840, 2160}};
    // The uneven steps add 11 widths (200 to 3820) by 8 heights (150 to 3496), 88 sizes that
    // mostly are no round multiple of the picture.
    for (int32_t w = 200; w <= 3840; w += 362) {
        for (int32_t h = 150; h <= 3840; h += 478) {
            sizes.emplace_back(w, h);
        }
    }
    for (const auto& [width, height] : sizes) {
        for (const VideoFit fit : {VideoFit::Whole, VideoFit::Fill}) {
            // Each of the four low bits switches one part, so 0 asks for nothing and 15 for
            // everything. The request is filled by position and so depends on the order of its
            // members.
            for (int parts = 0; parts < 16; ++parts) {
                VideoLayoutRequest request{width,
                                           height,
                                           fit,
                                           (parts & 1) != 0,
                                           (parts & 2) != 0,
                                           (parts & 4) != 0,
                                           (parts & 8) != 0};
                const VideoLayout layout = LayOutVideoFrame(request);
                const std::string name = std::to_string(width) + "x" + std::to_string(height) +
                                         (fit == VideoFit::Fill ? " fill " : " whole ") +
                                         std::to_string(parts);
                const LayoutRect frame{0, 0, width, height};
                const LayoutRect& fountain = layout.Fountain;
                ASSERT_FALSE(fountain.Empty()) << name;
                EXPECT_TRUE(Inside(fountain, frame)) << name;
                // 4:3 to the pixel: rounded down on one side only.
                EXPECT_LE(std::abs(fountain.Width * 3 - fountain.Height * 4), 4) << name;
                // Together with the next check this pins WholeScale to the fountain's width over
                // 400, rounded up: for 1080, 3 * 400 covers it and 2 * 400 does not.
                EXPECT_GE(layout.WholeScale * 400, fountain.Width) << name;
                EXPECT_LT((layout.WholeScale - 1) * 400, fountain.Width) << name;
                if (!layout.Panel.Empty()) {
                    EXPECT_TRUE(Inside(layout.Panel, frame)) << name;
                    EXPECT_FALSE(Overlap(layout.Panel, fountain)) << name;
                }
                // Tested in both directions: a requested cover may be missing only when there is
                // no panel, and one not asked for must never appear.
                EXPECT_EQ(!layout.Cover.Empty(), request.Cover && !layout.Panel.Empty()) << name;
                if (!layout.Cover.Empty()) {
                    EXPECT_TRUE(Inside(layout.Cover, layout.Panel)) << name;
                }
                for (int32_t i = 0; i < layout.LineCount; ++i) {
                    const TextLine& line = layout.Lines[i];
                    EXPECT_TRUE(Inside(line.Box, layout.Panel)) << name << " line " << i;
                    EXPECT_FALSE(Overlap(line.Box, layout.Cover)) << name << " line " << i;
                    EXPECT_GT(line.Baseline, line.Box.Y) << name;
                    EXPECT_LT(line.Baseline, line.Box.Y + line.Box.Height) << name;
                    // Comparing with earlier lines only covers each pair once.
                    for (int32_t j = 0; j < i; ++j) {
                        EXPECT_FALSE(Overlap(line.Box, layout.Lines[j].Box)) << name;
                    }
                }
                // With no panel, an odd leftover pixel may fall on either side: a 400 wide
                // fountain at x 0 in a 401 wide frame is off by 1.
                if (layout.Panel.Empty()) {
                    // Centred.
                    EXPECT_LE(std::abs(2 * fountain.X + fountain.Width - width), 1) << name;
                    EXPECT_LE(std::abs(2 * fountain.Y + fountain.Height - height), 1) << name;
                }
                // Smaller frames are exempt, since not even one times 400 by 300 fits in them.
                if (fit == VideoFit::Whole && width >= 400 && height >= 300) {
                    EXPECT_EQ(fountain.Width, 400 * layout.WholeScale) << name;
                }
            }
        }
    }
}

TEST(VideoLayoutTest, AnyLineMayComeAloneAndNothingAskedMakesNoPanel) {
    VideoLayoutRequest request = Everything(1920, 1080, VideoFit::Whole);
    request.Title = request.Artist = false;
    const VideoLayout albumOnly = LayOutVideoFrame(request);
    // The album moves up to Lines[0] when title and artist are not asked for, so a line's index
    // does not tell its role.
    ASSERT_EQ(albumOnly.LineCount, 1);
    EXPECT_EQ(albumOnly.Lines[0].Role, TextRole::Album);
    EXPECT_EQ(LayOutVideoFrame(Everything(1920, 1080, VideoFit::Whole)).LineCount, 3);
    // Nothing asked for: the fountain stays centred and no panel is made.
    const VideoLayout bare = LayOutVideoFrame({1920, 1080, VideoFit::Whole});
    EXPECT_TRUE(bare.Panel.Empty());
    // Without a panel x is (1920 - 1200) / 2 = 360, against 90 when one stands beside it. The
    // extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(bare.Fountain, (LayoutRect{360, 90, 1200, 900}));
}

} // namespace
