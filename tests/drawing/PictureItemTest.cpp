// The picture item's patterns: their layout, life cycle and refused surfaces.

#include "drawing/BlendRect.h"
#include "drawing/PictureItem.h"
#include "drawing/SoftwareSurface.h"
#include "drawing/SpriteSheet.h"

#include <gtest/gtest.h>

namespace {

// A drawing control that makes software pattern surfaces of one format.
class SoftwareHost : public PatternSurfaceHost {
  public:
    explicit SoftwareHost(PixelFormat format) : format_(format) {}
    bool DrawingObjectsExist() const override { return exist; }
    std::unique_ptr<LockableSurface> CreatePatternSurface(int32_t width, int32_t height,
                                                          bool systemMemory) override {
        // Logged before any refusal is decided, so a turned-down request is in the list as well.
        requests.push_back(systemMemory);
        // refuse turns down both kinds of memory, refuseVideoMemory only requests with
        // systemMemory false.
        if (refuse || (refuseVideoMemory && !systemMemory)) {
            return nullptr;
        }
        auto surface = std::make_unique<SoftwareSurface>(width, height, format_);
        if (format_ == PixelFormat::Pal8) {
            // The palette is handed over as the surface is made, so a test has to fill it before
            // the item builds its patterns.
            surface->SetPalette(palette);
        }
        return surface;
    }

    bool exist = true;
    bool refuse = false;
    bool refuseVideoMemory = false;
    std::vector<bool> requests;
    std::array<uint32_t, 256> palette{};

  private:
    PixelFormat format_;
};

// The cast is unchecked: it holds because SoftwareHost makes nothing but SoftwareSurface. The
// pattern must exist, and the view is good only until the item releases or rebuilds its surfaces.
const SurfaceView& ViewOf(const TPictureCollectionItem& item, int32_t pattern) {
    return static_cast<SoftwareSurface*>(item.Pattern(pattern).Surface)->View();
}

TEST(PictureItemTest, SheetHasNinePatternsRowByRowOnOneSurface) {
    SoftwareHost host(PixelFormat::Xrgb8888);
    TPictureCollectionItem item;
    SetUpParticleItem(item);
    EXPECT_EQ(item.Name, "Particle");
    EXPECT_FALSE(item.Initialized());
    item.DrawingObjectsCreated(host);
    item.DrawingSurfacesRestored(host);
    ASSERT_EQ(item.PatternCount(), 9);
    EXPECT_EQ(item.SurfaceCount(), 1);
    for (int32_t p = 0; p < 9; ++p) {
        // Three patterns to a row: pattern 5 has column 5 % 3 = 2 and row 5 / 3 = 1, so it starts
        // at (40, 20).
        const TRect r = item.Pattern(p).Rect;
        EXPECT_EQ(r.Left, 20 * (p % 3));
        EXPECT_EQ(r.Top, 20 * (p / 3));
        EXPECT_EQ(r.Right - r.Left, 20);
        EXPECT_EQ(r.Bottom - r.Top, 20);
        EXPECT_EQ(item.Pattern(p).Surface, item.Pattern(0).Surface);
    }
    const SurfaceView& view = ViewOf(item, 0);
    EXPECT_EQ(view.Width, 60);
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            // In this format a raw pixel has the same value as the picture's RGB, so no conversion
            // is needed to compare them.
            ASSERT_EQ(ReadPixel(view, x, y), SpriteSheetPicture().Rgb(x, y));
        }
    }
    EXPECT_EQ(item.Pattern(0).Surface->ColorKey(), 0u);
}

TEST(PictureItemTest, PatternCountFollowsPictureAndPatternSize) {
    struct Case {
        int32_t Width, Height, PatternWidth, PatternHeight, SkipWidth;
        int32_t Patterns;
        TRect Last;
    };
    // Only whole patterns count: 65 pixels hold three of 20 and the last 5 go unused, while 19
    // hold none, though a surface is still made. A pattern size of 0 takes the picture's full
    // extent on that axis. SkipWidth lies between patterns, not after the last: with 2 they start
    // at 0, 22 and 44, and the third ends exactly at 64.
    for (const Case& c :
         {Case{65, 20, 20, 20, 0, 3, {40, 0, 60, 20}}, Case{60, 60, 0, 0, 0, 1, {0, 0, 60, 60}},
          Case{60, 40, 0, 20, 0, 2, {0, 20, 60, 40}}, Case{64, 20, 20, 20, 2, 3, {44, 0, 64, 20}},
          Case{19, 20, 20, 20, 0, 0, {}}}) {
        SoftwareHost host(PixelFormat::Rgb565);
        TPictureCollectionItem item;
        item.Bitmap.Width = c.Width;
        item.Bitmap.Height = c.Height;
        item.Bitmap.Bgr.assign(static_cast<size_t>(c.Width) * c.Height * 3, 0x40);
        item.PatternWidth = c.PatternWidth;
        item.PatternHeight = c.PatternHeight;
        item.SkipWidth = c.SkipWidth;
        item.SystemMemory = true;
        item.DrawingObjectsCreated(host);
        item.Restore(host);
        ASSERT_EQ(item.PatternCount(), c.Patterns) << c.Width << " by " << c.Height;
        EXPECT_EQ(item.SurfaceCount(), 1);
        // Without patterns there is no last one, and the index would be -1.
        if (c.Patterns > 0) {
            const TRect last = item.Pattern(c.Patterns - 1).Rect;
            EXPECT_EQ(last.Left, c.Last.Left);
            EXPECT_EQ(last.Top, c.Last.Top);
            EXPECT_EQ(last.Right, c.Last.Right);
            EXPECT_EQ(last.Bottom, c.Last.Bottom);
        }
    }
}

TEST(PictureItemTest, LifeCycleBuildsAndReleasesPatterns) {
    SoftwareHost host(PixelFormat::Xrgb8888);
    TPictureCollectionItem item;
    SetUpParticleItem(item);
    SoftwareSurface dest(40, 40, PixelFormat::Xrgb8888);

    host.exist = false;
    item.Restore(host); // no drawing objects yet
    EXPECT_FALSE(item.Initialized());
    EXPECT_EQ(item.PatternCount(), 0);

    host.exist = true;
    item.Restore(host); // initialises itself on the way
    EXPECT_TRUE(item.Initialized());
    EXPECT_EQ(item.PatternCount(), 9);
    // A second restore replaces the patterns and the surface; were they added to the old ones, the
    // counts below would double.
    item.Restore(host); // rebuilt with fresh surfaces
    EXPECT_EQ(item.PatternCount(), 9);
    EXPECT_EQ(item.SurfaceCount(), 1);

    item.DrawingObjectsReleasing();
    EXPECT_FALSE(item.Initialized());
    EXPECT_EQ(item.PatternCount(), 0);
    EXPECT_EQ(item.SurfaceCount(), 0);
    // Drawing after the release must do nothing, so the new surface stays black.
    item.DrawAdditive(dest, {0, 0, 20, 20}, 0, 255);
    EXPECT_EQ(ReadPixel(dest.View(), 10, 10), 0u);

    // An item without a picture goes through the same calls without an error and ends up with no
    // patterns.
    TPictureCollectionItem empty;
    empty.DrawingObjectsCreated(host);
    empty.Restore(host);
    EXPECT_EQ(empty.PatternCount(), 0);
}

TEST(PictureItemTest, RefusedSurfaceIsRetriedInSystemMemoryThenRaised) {
    SoftwareHost host(PixelFormat::Xrgb8888);
    TPictureCollectionItem item;
    SetUpParticleItem(item);
    // With SystemMemory off the first request is for video memory, and its refusal leads to the
    // second: false, then true in the log.
    item.SystemMemory = false;
    host.refuseVideoMemory = true;
    item.DrawingObjectsCreated(host);
    item.Restore(host);
    EXPECT_EQ(host.requests, (std::vector<bool>{false, true}));
    EXPECT_EQ(item.PatternCount(), 9);

    // Now the retry is refused too, which is when the item raises its error.
    host.refuse = true;
    try {
        item.Restore(host);
        FAIL() << "no error raised";
    } catch (const EDirectDrawSurfaceError& error) {
        EXPECT_STREQ(error.what(), "Surface cannot be made");
    }
    // The nine patterns of the earlier, successful restore are gone as well: a failed rebuild
    // leaves none behind.
    EXPECT_EQ(item.PatternCount(), 0);
}

TEST(PictureItemTest, DrawsExistingPatternsOnly) {
    SoftwareHost host(PixelFormat::Xrgb8888);
    TPictureCollectionItem item;
    SetUpParticleItem(item);
    item.DrawingObjectsCreated(host);
    item.Restore(host);
    // The nearest indices outside the valid range 0 to 8.
    for (int32_t pattern : {-1, 9}) {
        SoftwareSurface dest(20, 20, PixelFormat::Xrgb8888);
        item.DrawAdditive(dest, {0, 0, 20, 20}, pattern, 255);
        EXPECT_EQ(ReadPixel(dest.View(), 10, 9), 0u) << pattern;
    }
    // At full strength onto black, each pattern lands exactly as its cell of the picture.
    for (int32_t pattern = 0; pattern < 9; ++pattern) {
        SoftwareSurface dest(20, 20, PixelFormat::Xrgb8888);
        // The destination has the pattern's size, so nothing is scaled, and adding all of a colour
        // to 0 gives that colour.
        item.DrawAdditive(dest, {0, 0, 20, 20}, pattern, 255);
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 20; ++x) {
                ASSERT_EQ(ReadPixel(dest.View(), x, y),
                          SpriteSheetPicture().Rgb(20 * (pattern % 3) + x, 20 * (pattern / 3) + y))
                    << pattern;
            }
        }
    }
}

// The centre pattern starts at (20, 20), so its pixel (10, 3) is (30, 23) on the sheet. Channels
// lose their low bits and are not rounded to scale: red 216 becomes 216 >> 3 = 27, where 216 × 31
// / 255 would round to 26.
TEST(PictureItemTest, ConvertsToSixteenBitsByTheChannelRule) {
    SoftwareHost host(PixelFormat::Rgb565);
    TPictureCollectionItem item;
    SetUpParticleItem(item);
    item.DrawingObjectsCreated(host);
    item.Restore(host);
    const SurfaceView& view = ViewOf(item, 0);
    EXPECT_EQ(view.BitCount, 16);
    // Pure green of 162 at (10, 3) of the green glow: 162 >> 2 in the green bits.
    EXPECT_EQ(ReadPixel(view, 30, 23), (162u >> 2) << 5);
    // The lime star's centre (216, 255, 193).
    EXPECT_EQ(ReadPixel(view, 30, 49), ((216u >> 3) << 11) | (63u << 5) | (193u >> 3));
    EXPECT_EQ(item.Pattern(0).Surface->ColorKey(), 0u);
}

TEST(PictureItemTest, ConvertsToAPaletteByNearestEntry) {
    SoftwareHost host(PixelFormat::Pal8);
    // Grey everywhere else gives each colour a clear nearest entry: green 162 is 78 from entry 12
    // but 162 from black.
    host.palette.fill(0x808080);
    host.palette[3] = 0x000000;
    host.palette[4] = 0x000000; // ties go to the lower index
    host.palette[10] = 0xFF0000;
    host.palette[11] = 0xFFFFFF;
    host.palette[12] = 0x00F000;
    TPictureCollectionItem item;
    SetUpParticleItem(item);
    item.DrawingObjectsCreated(host);
    item.Restore(host);
    const SurfaceView& view = ViewOf(item, 0);
    EXPECT_EQ(view.Kind, SurfaceKind::Palette);
    // The key is the index that black converts to; index 0 is grey here.
    EXPECT_EQ(item.Pattern(0).Surface->ColorKey(), 3u);
    EXPECT_EQ(ReadPixel(view, 30, 20), 3u);  // green glow, black corner
    EXPECT_EQ(ReadPixel(view, 30, 29), 11u); // its white centre
    EXPECT_EQ(ReadPixel(view, 30, 23), 12u); // its pure green

    // Opaque draw: the pattern's non-black pixels replace the destination's.
    SoftwareSurface dest(20, 20, PixelFormat::Pal8);
    // No converted pixel can be 200, since entry 0 has the same grey and wins the tie. A 200 found
    // later is therefore an untouched pixel.
    dest.Fill(200);
    // Strength 1 still replaces pixels completely, as palette indices are copied and not blended.
    item.DrawAdditive(dest, {0, 0, 20, 20}, 4, 1);
    // This pattern pixel is black, so it equals the key and is skipped.
    EXPECT_EQ(ReadPixel(dest.View(), 10, 0), 200u);
    EXPECT_EQ(ReadPixel(dest.View(), 10, 9), 11u);
}

} // namespace
