// A day of frames at 60 per second: the fountain and the real sprite drawing on a software
// surface that is fenced in by guard bytes, with the tick counter wrapping halfway through. Run
// under AddressSanitizer, anything drawn outside the surface's memory is either a sanitizer report
// or a spoilt guard byte.
//
// The span is a few minutes of ticks by default; GLOWMOTE_LONG_SOAKS (the CMake option, or the
// environment variable set to anything but 0) makes it 24 hours, and GLOWMOTE_SOAK_HOURS sets any
// other span.
#include "drawing/LockableSurface.h"
#include "drawing/PictureItem.h"
#include "drawing/SoftwareSurface.h"
#include "drawing/SurfaceView.h"
#include "fountain/FrameStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef SOAK_LONG_BY_DEFAULT
#define SOAK_LONG_BY_DEFAULT 0
#endif

namespace {

constexpr int32_t SurfaceWidth = 400;
constexpr int32_t SurfaceHeight = 300;
constexpr uint8_t GuardByte = 0xA5;
constexpr int32_t GuardBytesPerSide = 64;
constexpr int32_t GuardRows = 8;
constexpr double ShortSpanHours = 5.0 / 60; // five minutes of ticks
constexpr double FramesPerSecond = 60;

double SoakHours() {
    if (const char* hours = std::getenv("GLOWMOTE_SOAK_HOURS"); hours != nullptr && *hours) {
        return std::atof(hours);
    }
    const char* flag = std::getenv("GLOWMOTE_LONG_SOAKS");
    const bool longSoak =
        flag != nullptr && *flag ? std::strcmp(flag, "0") != 0 : SOAK_LONG_BY_DEFAULT != 0;
    return longSoak ? 24.0 : ShortSpanHours;
}

int32_t BytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::Xrgb8888:
        return 4;
    case PixelFormat::Rgb888:
        return 3;
    case PixelFormat::Rgb565:
    case PixelFormat::Rgb555:
        return 2;
    case PixelFormat::Pal8:
        break;
    }
    return 1;
}

// A palette for 8-bit runs: black at 0 (the clear and the colour key), greys and colours after.
std::array<uint32_t, 256> TestPalette() {
    std::array<uint32_t, 256> entries{};
    for (uint32_t i = 0; i < 256; ++i) {
        entries[i] = ((i * 7) & 0xFF) << 16 | ((i * 13) & 0xFF) << 8 | i;
    }
    entries[0] = 0;
    return entries;
}

// The drawing surface, 400 by 300, whose rows (and their padding to four bytes) sit inside guard
// bytes to the left, the right, above and below. Only the view's pixels may ever change.
class GuardedSurface final : public LockableSurface {
  public:
    explicit GuardedSurface(PixelFormat format) : palette_(TestPalette()) {
        const int32_t rowBytes = (SurfaceWidth * BytesPerPixel(format) + 3) & ~3;
        stride_ = GuardBytesPerSide + rowBytes + GuardBytesPerSide;
        memory_.assign(static_cast<size_t>(stride_) * (GuardRows + SurfaceHeight + GuardRows),
                       GuardByte);
        uint8_t* first =
            memory_.data() + static_cast<size_t>(GuardRows) * stride_ + GuardBytesPerSide;
        view_ = MakeFormatView(first, SurfaceWidth, SurfaceHeight, stride_, format);
        usedBytes_ = SurfaceWidth * BytesPerPixel(format);
        Clear();
    }

    // The frame's clear: only the pixels, never the padding.
    void Clear() {
        for (int32_t y = 0; y < SurfaceHeight; ++y) {
            std::memset(view_.Pixels + static_cast<size_t>(y) * stride_, 0, usedBytes_);
        }
    }

    // The offset of the first spoilt guard byte, or -1.
    long FirstSpoiltGuard() const {
        const size_t top = static_cast<size_t>(GuardRows) * stride_;
        if (long spoilt = Spoilt(0, top); spoilt >= 0) {
            return spoilt;
        }
        for (int32_t y = 0; y < SurfaceHeight; ++y) {
            const size_t row = top + static_cast<size_t>(y) * stride_;
            // The left guard, then the row's padding and the right guard.
            if (long spoilt = Spoilt(row, GuardBytesPerSide); spoilt >= 0) {
                return spoilt;
            }
            const size_t afterPixels = row + GuardBytesPerSide + usedBytes_;
            if (long spoilt = Spoilt(afterPixels, row + stride_ - afterPixels); spoilt >= 0) {
                return spoilt;
            }
        }
        const size_t bottom = top + static_cast<size_t>(SurfaceHeight) * stride_;
        return Spoilt(bottom, memory_.size() - bottom);
    }

    // Some pixel was drawn since the last clear.
    bool AnyPixelSet() const {
        for (int32_t y = 0; y < SurfaceHeight; ++y) {
            const uint8_t* row = view_.Pixels + static_cast<size_t>(y) * stride_;
            if (std::any_of(row, row + usedBytes_, [](uint8_t b) { return b != 0; })) {
                return true;
            }
        }
        return false;
    }

    int32_t Width() const override { return SurfaceWidth; }
    int32_t Height() const override { return SurfaceHeight; }
    bool Lock(SurfaceView& view) override {
        view = view_;
        return true;
    }
    void Unlock() override {}
    uint32_t ColorKey() const override { return 0; }
    void SetColorKey(uint32_t) override {}
    const uint32_t* Palette() const override {
        return view_.Kind == SurfaceKind::Palette ? palette_.data() : nullptr;
    }

  private:
    long Spoilt(size_t offset, size_t length) const {
        for (size_t i = offset; i < offset + length; ++i) {
            if (memory_[i] != GuardByte) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }

    std::vector<uint8_t> memory_;
    SurfaceView view_;
    int32_t stride_ = 0;
    int32_t usedBytes_ = 0;
    std::array<uint32_t, 256> palette_;
};

// Pattern surfaces of the drawing surface's format, as the drawing control makes them.
class SoftwarePatternHost final : public PatternSurfaceHost {
  public:
    explicit SoftwarePatternHost(PixelFormat format) : format_(format) {}
    bool DrawingObjectsExist() const override { return true; }
    std::unique_ptr<LockableSurface> CreatePatternSurface(int32_t width, int32_t height,
                                                          bool) override {
        auto surface = std::make_unique<SoftwareSurface>(width, height, format_);
        if (format_ == PixelFormat::Pal8) {
            surface->SetPalette(TestPalette());
        }
        return surface;
    }

  private:
    PixelFormat format_;
};

// The sprite sheet drawn for real into the guarded surface.
class GuardedCanvas final : public FountainCanvas {
  public:
    explicit GuardedCanvas(PixelFormat format) : surface_(format), host_(format) {
        SetUpParticleItem(sheet_);
        sheet_.DrawingObjectsCreated(host_);
        sheet_.DrawingSurfacesRestored(host_);
    }

    void DrawPasses(std::span<const AdditivePass> passes) override {
        Draws += static_cast<long>(passes.size());
        if (Drawing) {
            for (const AdditivePass& pass : passes) {
                sheet_.DrawAdditive(surface_, pass.DestRect, pass.PatternIndex, pass.Alpha);
            }
        }
    }
    void Present() override { PixelsAtPresent = Drawing && surface_.AnyPixelSet(); }
    // A frame that drew nothing left the surface black.
    void Clear() override {
        if (Drawing) {
            surface_.Clear();
        }
    }

    const GuardedSurface& Surface() const { return surface_; }
    int PatternCount() const { return sheet_.PatternCount(); }

    bool Drawing = true; // off: the frame's draws are only counted, its clear skipped
    long long Draws = 0;
    bool PixelsAtPresent = false;

  private:
    GuardedSurface surface_;
    SoftwarePatternHost host_;
    TPictureCollectionItem sheet_;
};

// Music with quiet and loud passages, so that new particles take every size.
uint8_t LevelSample(long long frame) {
    const long long second = frame / 60;
    switch (second / 20 % 4) {
    case 0:
        return 0; // silence
    case 1:
        return 255; // full level
    default:
        return static_cast<uint8_t>(128 +
                                    127 * std::sin(frame * 0.05) * std::sin(frame * 0.0031 + 1));
    }
}

long ResidentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return 0;
    }
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kilobytes = std::atol(line + 6);
        }
    }
    std::fclose(status);
    return kilobytes;
}

// The fence itself: a byte written just past a row's pixels, or just before the first row, is
// seen.
TEST(GuardedSurface, NoticesWritesJustOutsideThePixels) {
    for (PixelFormat format : {PixelFormat::Xrgb8888, PixelFormat::Rgb888, PixelFormat::Pal8}) {
        GuardedSurface surface(format);
        SurfaceView view;
        ASSERT_TRUE(surface.Lock(view));
        EXPECT_EQ(surface.FirstSpoiltGuard(), -1);
        view.Pixels[static_cast<size_t>(SurfaceWidth) * BytesPerPixel(format) - 1] = 1;
        EXPECT_EQ(surface.FirstSpoiltGuard(), -1);
        view.Pixels[static_cast<size_t>(SurfaceWidth) * BytesPerPixel(format)] = 1;
        EXPECT_GE(surface.FirstSpoiltGuard(), 0);

        GuardedSurface other(format);
        ASSERT_TRUE(other.Lock(view));
        view.Pixels[-1] = 1;
        EXPECT_GE(other.FirstSpoiltGuard(), 0);
    }
}

struct SoakCase {
    const char* Name;
    PixelFormat Format;
    double SizeDecay;
    int32_t SpriteStyle;
    double Seconds; // of ticks; 0: the soak's whole span
};

std::string CaseName(const ::testing::TestParamInfo<SoakCase>& info) {
    return info.param.Name;
}

class FountainDrawingSoak : public ::testing::TestWithParam<SoakCase> {};

// Every frame is stepped. A day of frames with 8000 live particles drawn for real would take
// hours under the sanitizer, so the drawing runs for real in every frame of short spans, in a
// sample of the frames of long ones, and in every frame of the seconds around the wrap; the other
// frames only count their draws.
TEST_P(FountainDrawingSoak, RunsWithinTheSurfaceAndThePoolAcrossATickWrap) {
    const SoakCase& soak = GetParam();
    const double seconds = soak.Seconds > 0 ? soak.Seconds : SoakHours() * 3600;
    const long long frames = std::llround(seconds * FramesPerSecond);
    ASSERT_GT(frames, 0);
    const long long drawEvery = frames <= 2000 ? 1 : frames <= 100000 ? 60 : 300;
    const long long wrapFrame = frames / 2;
    const long long drawnAroundWrap = 120;

    auto state = std::make_unique<FountainState>();
    auto canvas = std::make_unique<GuardedCanvas>(soak.Format);
    ASSERT_EQ(canvas->PatternCount(), 9);
    Settings settings;
    settings.SizeDecay = soak.SizeDecay;
    settings.SpriteStyle = soak.SpriteStyle;
    RandomGenerator random;

    // Halfway through the run the 32-bit counter wraps.
    const uint32_t startTick = static_cast<uint32_t>(0x100000000ll - wrapFrame * 1000 / 60);
    StartFountain(*state, random, 0x5eed, startTick);

    const double shortest = 16.0 / 1000 * TimeScale;
    const double longest = 17.0 / 1000 * TimeScale;
    int32_t fewestLive = ParticleCount, mostLive = 0;
    long long framesDrawn = 0, framesWithPixels = 0;
    long residentAfterWarmUp = 0;
    const auto started = std::chrono::steady_clock::now();

    for (long long frame = 1; frame <= frames; ++frame) {
        const uint32_t tick = startTick + static_cast<uint32_t>(frame * 1000 / 60);
        canvas->Drawing =
            frame % drawEvery == 0 || std::llabs(frame - wrapFrame) <= drawnAroundWrap;
        FrameStep(*state, settings, random, tick, LevelSample(frame), *canvas);

        // Every frame is 16 or 17 ms long, the one across the wrap included.
        if (state->FrameTime < shortest - 1e-9 || state->FrameTime > longest + 1e-9) {
            FAIL() << "frame " << frame << " tick " << tick << ": FrameTime " << state->FrameTime;
        }
        if (canvas->Drawing) {
            ++framesDrawn;
            framesWithPixels += canvas->PixelsAtPresent ? 1 : 0;
            if (const long spoilt = canvas->Surface().FirstSpoiltGuard(); spoilt >= 0) {
                FAIL() << "frame " << frame << " drew outside the surface, guard byte " << spoilt;
            }
        }
        if (frame % 60 != 0 && !canvas->Drawing) {
            continue;
        }
        int32_t live = 0;
        for (const TParticle& particle : state->Particles) {
            if (particle.Alive == 0) {
                continue;
            }
            ++live;
            if (particle.Alive != 1 || !(particle.Size >= 50) || !std::isfinite(particle.X) ||
                !std::isfinite(particle.Y)) {
                FAIL() << "frame " << frame << ": live particle with Alive " << particle.Alive
                       << " Size " << particle.Size << " at " << particle.X << ", " << particle.Y;
            }
        }
        // Past the first fill the pool settles into its steady state.
        if (frame > 3000) {
            fewestLive = std::min(fewestLive, live);
            mostLive = std::max(mostLive, live);
        }
        // Long runs tell how far they are every two hours of ticks.
        if (frames > 1000000 && frame % (2 * 3600 * 60) == 0) {
            std::printf(
                "soak %s: %lld h of %.0f h, %.0f s\n", soak.Name, frame / (3600 * 60),
                seconds / 3600,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            std::fflush(stdout);
        }
        if (residentAfterWarmUp == 0 && frame >= frames / 10) {
            residentAfterWarmUp = ResidentKilobytes();
        }
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long residentAtEnd = ResidentKilobytes();

    // The fountain was drawn, not starved: pixels in every drawn frame but the very first.
    EXPECT_GE(framesWithPixels, framesDrawn - 1);
    EXPECT_GE(fewestLive, 0);
    EXPECT_LE(mostLive, ParticleCount);
    if (soak.SizeDecay < 0.1 && frames > 6000) {
        // Particles launched at different times may retire in the same frame, and only three
        // come back per frame, so the pool runs full with a few short-lived gaps.
        EXPECT_EQ(mostLive, ParticleCount);
        EXPECT_GT(fewestLive, ParticleCount * 95 / 100);
    }
    // Nothing grows with the number of frames (the blend's pre-scaled copies are bounded).
    EXPECT_LE(residentAtEnd - residentAfterWarmUp, 8 * 1024)
        << "resident memory grew from " << residentAfterWarmUp << " kB to " << residentAtEnd
        << " kB";
    std::printf("soak %s: %.2f h of ticks, %lld frames (%lld drawn) in %.1f s, live %d to %d, "
                "%lld draws, resident %ld kB to %ld kB\n",
                soak.Name, seconds / 3600, frames, framesDrawn, elapsed,
                frames > 3000 ? fewestLive : -1, frames > 3000 ? mostLive : -1, canvas->Draws,
                residentAfterWarmUp, residentAtEnd);
}

// The two settings of the long run, then short runs in the other pixel formats (each has kernels
// of its own) with every frame drawn.
INSTANTIATE_TEST_SUITE_P(
    Settings, FountainDrawingSoak,
    ::testing::Values(SoakCase{"DefaultSettings", PixelFormat::Xrgb8888, 1.5, 2, 0},
                      SoakCase{"FullPool", PixelFormat::Xrgb8888, 0.01, 2, 0},
                      SoakCase{"SlowDecay24Bit", PixelFormat::Rgb888, 0.01, 3, 20},
                      SoakCase{"SlowDecay16Bit", PixelFormat::Rgb565, 0.01, 1, 20},
                      SoakCase{"SlowDecay8Bit", PixelFormat::Pal8, 0.01, 0, 20}),
    CaseName);

} // namespace
