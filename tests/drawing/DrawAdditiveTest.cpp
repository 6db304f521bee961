// DrawAdditive's locking order, its colour key and its choice of blend.

#include "drawing/DrawAdditive.h"
#include "drawing/SoftwareSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A software surface that logs its locking and can refuse it.
class LoggingSurface : public SoftwareSurface {
  public:
    // Surfaces in a test share one log, so it records the order of calls across them; the log must
    // outlive them because only a reference is kept.
    LoggingSurface(std::string name, std::vector<std::string>& log, int32_t width = 20,
                   int32_t height = 20)
        : SoftwareSurface(width, height, PixelFormat::Xrgb8888), name_(std::move(name)), log_(log) {
    }
    // The base class decides first, so a refusal is logged as such and can be told from a lock
    // that succeeded.
    bool Lock(SurfaceView& view) override {
        const bool locked = SoftwareSurface::Lock(view);
        log_.push_back(name_ + (locked ? " lock" : " refused"));
        return locked;
    }
    void Unlock() override {
        SoftwareSurface::Unlock();
        log_.push_back(name_ + " unlock");
    }

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

// The log is compared whole, so an extra, missing or reordered lock fails the test.
TEST(DrawAdditiveTest, LocksDestinationFirstAndUnlocksInReverse) {
    Log log;
    LoggingSurface dest("dest", log);
    LoggingSurface source("source", log);
    source.Fill(0x00404040);
    DrawAdditive(dest, {0, 0, 20, 20}, {0, 0, 20, 20}, &source, true, 255);
    EXPECT_EQ(log, (Log{"dest lock", "source lock", "source unlock", "dest unlock"}));
    EXPECT_EQ(ReadPixel(dest.View(), 19, 19), 0x00404040u);
}

// A refused lock gets no matching unlock, but the destination lock already taken must be returned.
TEST(DrawAdditiveTest, GivesUpTheDestinationWhenTheSourceIsRefused) {
    Log log;
    LoggingSurface dest("dest", log);
    LoggingSurface source("source", log);
    source.Fill(0x00404040);
    source.SetLockRefused(true);
    DrawAdditive(dest, {0, 0, 20, 20}, {0, 0, 20, 20}, &source, true, 255);
    EXPECT_EQ(log, (Log{"dest lock", "source refused", "dest unlock"}));
    EXPECT_EQ(ReadPixel(dest.View(), 0, 0), 0u);

    log.clear();
    // The source still refuses as well, yet it does not appear in the log: a refused destination
    // ends the draw before the source is tried.
    dest.SetLockRefused(true);
    DrawAdditive(dest, {0, 0, 20, 20}, {0, 0, 20, 20}, &source, true, 255);
    EXPECT_EQ(log, (Log{"dest refused"}));
}

// Strengths of zero or less, a null source, a source of zero width and a destination of zero
// height must all be caught before the first lock, so the shared log stays empty.
TEST(DrawAdditiveTest, DoesNotEvenLockForNothingToDraw) {
    Log log;
    LoggingSurface dest("dest", log);
    LoggingSurface source("source", log);
    LoggingSurface empty("empty", log, 0, 20);
    LoggingSurface emptyDest("emptyDest", log, 20, 0);
    for (int32_t alpha : {0, -1}) {
        DrawAdditive(dest, {0, 0, 20, 20}, {0, 0, 20, 20}, &source, true, alpha);
    }
    DrawAdditive(dest, {0, 0, 20, 20}, {0, 0, 20, 20}, nullptr, true, 255);
    DrawAdditive(dest, {0, 0, 20, 20}, {0, 0, 20, 20}, &empty, true, 255);
    DrawAdditive(emptyDest, {0, 0, 20, 20}, {0, 0, 20, 20}, &source, true, 255);
    EXPECT_TRUE(log.empty());
}

// The only source pixel equals the key. With transparency the destination keeps 0x8000; without it
// blue 1 is added and the write clears bit 15, giving 0x0001.
TEST(DrawAdditiveTest, UsesTheSourceColourKeyOnlyWhenTransparent) {
    SoftwareSurface dest(1, 1, PixelFormat::Rgb555);
    SoftwareSurface source(1, 1, PixelFormat::Rgb555);
    source.Fill(0x0001);
    source.SetColorKey(0x0001);
    dest.Fill(0x8000);
    DrawAdditive(dest, {0, 0, 1, 1}, {0, 0, 1, 1}, &source, true, 255);
    EXPECT_EQ(ReadPixel(dest.View(), 0, 0), 0x8000u);
    DrawAdditive(dest, {0, 0, 1, 1}, {0, 0, 1, 1}, &source, false, 255);
    EXPECT_EQ(ReadPixel(dest.View(), 0, 0), 0x0001u);
}

// The choice needs only the kind of view and the strength, so the pixels can be null. The border
// between 254 and 255 matters: the scaled blend at 255 would turn white into 255 * 255 >> 8 = 254,
// while the plain add keeps it at 255.
TEST(DrawAdditiveTest, ChoosesTheBlendByKindAndStrength) {
    SurfaceView direct = MakeDirectView(nullptr, 1, 1, 4, 32, 0xFF0000, 0xFF00, 0xFF);
    SurfaceView palette = MakePaletteView(nullptr, 1, 1, 4);
    EXPECT_EQ(ChooseBlend(direct, 1), BlendScaledAdd);
    EXPECT_EQ(ChooseBlend(direct, 254), BlendScaledAdd);
    EXPECT_EQ(ChooseBlend(direct, 255), BlendAdd);
    EXPECT_EQ(ChooseBlend(direct, 100000), BlendAdd);
    EXPECT_EQ(ChooseBlend(palette, 1), BlendCopy);
}

} // namespace
