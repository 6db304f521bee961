// Composed video frames: the fountain zoomed sharp or area-averaged against a plain reference,
// added onto the background with saturation, the background and cover pictures, the fade.

#include "offscreen/VideoFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

RgbImage Noise(int32_t width, int32_t height, uint32_t seed) {
    RgbImage image(width, height);
    std::mt19937 random(seed);
    for (uint8_t& v : image.Pixels) {
        // Mostly dark with bright sparks, as the fountain is, and the extremes.
        const uint32_t r = random();
        v = static_cast<uint8_t>(r % 4 == 0 ? 255 : r % 3 == 0 ? 0 : (r >> 8) & 0xFF);
    }
    return image;
}

// The plain way: each source pixel repeated `scale` times across and down, then each output
// pixel the exact mean of the zoomed pixels under it, weighted by the part of each it covers.
RgbImage ZoomThenAverage(const RgbImage& source, int32_t scale, int32_t width, int32_t height) {
    const int64_t zw = int64_t{source.Width} * scale, zh = int64_t{source.Height} * scale;
    RgbImage out(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // In units of 1/width (across) and 1/height (down) of a zoomed pixel.
                uint64_t sum = 0;
                for (int64_t zy = y * zh / height; zy <= ((y + 1) * zh - 1) / height; ++zy) {
                    const int64_t down =
                        std::min((zy + 1) * height, (y + 1) * zh) - std::max(zy * height, y * zh);
                    for (int64_t zx = x * zw / width; zx <= ((x + 1) * zw - 1) / width; ++zx) {
                        const int64_t across =
                            std::min((zx + 1) * width, (x + 1) * zw) - std::max(zx * width, x * zw);
                        sum += uint64_t(across * down) *
                               source.Row(static_cast<int32_t>(zy / scale))[(zx / scale) * 3 + c];
                    }
                }
                const uint64_t total = uint64_t(zw) * zh;
                out.Row(y)[x * 3 + c] = static_cast<uint8_t>((sum + total / 2) / total);
            }
        }
    }
    return out;
}

RgbImage Resampled(const RgbImage& source, int32_t width, int32_t height) {
    return ScaleTo(source, width, height);
}

TEST(VideoFrameTest, AreaAveragingIsTheSharpZoomToTheNextWholeScaleAveragedDown) {
    const RgbImage source = Noise(40, 30, 7);
    struct Case {
        int32_t Width, Height;
    };
    // Whole zooms, fractional zooms up (as the fountain's fill), shrinking, one side only.
    for (const Case c : {Case{40, 30},
                         {80, 60},
                         {120, 90},
                         {144, 108},
                         {57, 43},
                         {53, 30},
                         {20, 15},
                         {13, 7},
                         {1, 1},
                         {40, 91}}) {
        const int32_t scale = std::max(1, (std::max(c.Width * 30, c.Height * 40) + 1199) / 1200);
        const RgbImage expected = ZoomThenAverage(source, scale, c.Width, c.Height);
        EXPECT_EQ(Resampled(source, c.Width, c.Height).Pixels, expected.Pixels)
            << c.Width << "x" << c.Height;
    }
}

TEST(VideoFrameTest, AreaAveragingKeepsAnEvenColourAndZoomsWholeScalesSharp) {
    RgbImage even(7, 5);
    for (size_t i = 0; i < even.Pixels.size(); ++i) {
        even.Pixels[i] = static_cast<uint8_t>(i % 3 == 0 ? 255 : i % 3 == 1 ? 17 : 0);
    }
    for (const auto& [w, h] : {std::pair{23, 11}, {3, 2}, {70, 50}, {1, 9}}) {
        const RgbImage out = Resampled(even, w, h);
        for (size_t i = 0; i < out.Pixels.size(); ++i) {
            ASSERT_EQ(out.Pixels[i], even.Pixels[i % 3]) << w << "x" << h << " at " << i;
        }
    }
    const RgbImage source = Noise(7, 5, 3);
    const RgbImage zoomed = Resampled(source, 21, 15);
    for (int32_t y = 0; y < 15; ++y) {
        for (int32_t x = 0; x < 21; ++x) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(zoomed.Row(y)[x * 3 + c], source.Row(y / 3)[(x / 3) * 3 + c]);
            }
        }
    }
}

// A frame's base: a colour, with a marked pixel outside the fountain's place.
RgbImage Base(const VideoLayout& layout, uint8_t r, uint8_t g, uint8_t b) {
    RgbImage base(layout.Width, layout.Height);
    for (size_t i = 0; i < base.Pixels.size(); i += 3) {
        base.Pixels[i] = r;
        base.Pixels[i + 1] = g;
        base.Pixels[i + 2] = b;
    }
    return base;
}

// What the fountain's place must hold: the zoomed or averaged fountain added onto the base.
void ExpectFountainAdded(const RgbImage& frame, const RgbImage& base, const VideoLayout& layout,
                         const RgbImage& fountain) {
    const RgbImage scaled = Resampled(fountain, layout.Fountain.Width, layout.Fountain.Height);
    const LayoutRect& place = layout.Fountain;
    for (int32_t y = 0; y < frame.Height; ++y) {
        for (int32_t x = 0; x < frame.Width * 3; ++x) {
            const bool in = y >= place.Y && y < place.Y + place.Height && x >= place.X * 3 &&
                            x < (place.X + place.Width) * 3;
            const int expected =
                in ? std::min(255, base.Row(y)[x] + scaled.Row(y - place.Y)[x - place.X * 3])
                   : base.Row(y)[x];
            ASSERT_EQ(frame.Row(y)[x], expected) << "at " << x / 3 << "," << y;
        }
    }
}

TEST(VideoFrameTest, TheFountainIsAddedOntoTheBaseWithSaturationAtEitherFit) {
    const RgbImage fountain = Noise(400, 300, 11);
    for (const VideoFit fit : {VideoFit::Whole, VideoFit::Fill}) {
        // 1280x720 keeps the test quick and has both a panel and a fractional fill.
        VideoLayoutRequest request{1280, 720, fit, true, true, false, true};
        const VideoLayout layout = LayOutVideoFrame(request);
        for (const auto colour : {std::array<uint8_t, 3>{0, 0, 0}, {30, 200, 90}}) {
            const RgbImage base = Base(layout, colour[0], colour[1], colour[2]);
            VideoFrameComposer composer(layout, base);
            // Twice: the second frame must not keep anything of the first.
            composer.Compose(Noise(400, 300, 12).Pixels.data());
            ExpectFountainAdded(composer.Compose(fountain.Pixels.data()), base, layout, fountain);
        }
    }
}

// The fountain's picture with every byte value in it, among dark noise and sparks.
RgbImage EveryByteValue(uint32_t seed) {
    RgbImage image = Noise(400, 300, seed);
    for (size_t v = 0; v < 256; ++v) {
        image.Pixels[v * 1409 % image.Pixels.size()] = static_cast<uint8_t>(v);
    }
    return image;
}

TEST(VideoFrameTest, EveryLevelFillsAsTheSharpZoomAveragedDown) {
    const RgbImage fountain = EveryByteValue(21);
    struct Case {
        int32_t Width, Height;
    };
    std::vector<Case> cases;
    for (const NamedVideoSize& size : NamedVideoSizes) {
        cases.push_back({size.Width, size.Height});
    }
    // A zoom just above 1 (too wide for a shuffle of 16 bytes), the largest frame, and one whose
    // sums do not fit 16 bits.
    cases.insert(cases.end(), {{402, 302}, {3840, 3840}, {998, 750}});
    for (const Case c : cases) {
        const VideoLayout layout = LayOutVideoFrame({c.Width, c.Height, VideoFit::Fill, true});
        const LayoutRect& place = layout.Fountain;
        ASSERT_NE(place.Width, 400 * layout.WholeScale) << c.Width << "x" << c.Height;
        const RgbImage scaled =
            ZoomThenAverage(fountain, layout.WholeScale, place.Width, place.Height);
        const RgbImage background = Noise(c.Width, c.Height, 22);
        for (const SimdLevel level :
             {SimdLevel::Plain, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Neon}) {
            if (!SimdLevelRuns(level, ProcessorSimdLevel())) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << c.Width << "x" << c.Height << " at " << SimdLevelName(level));
            for (const bool black : {true, false}) {
                const RgbImage base = black ? RgbImage(c.Width, c.Height) : background;
                VideoFrameComposer composer(layout, base, level);
                const RgbImage& frame = composer.Compose(fountain.Pixels.data());
                for (int32_t y = 0; y < c.Height; ++y) {
                    for (int32_t x = 0; x < c.Width * 3; ++x) {
                        const bool in = y >= place.Y && y < place.Y + place.Height &&
                                        x >= place.X * 3 && x < (place.X + place.Width) * 3;
                        const int expected =
                            in ? std::min(255,
                                          base.Row(y)[x] + scaled.Row(y - place.Y)[x - place.X * 3])
                               : base.Row(y)[x];
                        ASSERT_EQ(frame.Row(y)[x], expected) << "at " << x / 3 << "," << y;
                    }
                }
            }
            // Added in place, onto the picture it writes.
            RgbImage inPlace = ScaleTo(background, place.Width, place.Height);
            RgbImage expected = inPlace;
            for (size_t i = 0; i < expected.Pixels.size(); ++i) {
                expected.Pixels[i] =
                    static_cast<uint8_t>(std::min(255, expected.Pixels[i] + scaled.Pixels[i]));
            }
            const size_t stride = static_cast<size_t>(place.Width) * 3;
            AreaResampler(400, 300, place.Width, place.Height, level)
                .ResampleAdding(fountain.Pixels.data(), 1200, inPlace.Pixels.data(), stride,
                                inPlace.Pixels.data(), stride);
            ASSERT_EQ(inPlace.Pixels, expected.Pixels);
        }
    }
}

TEST(VideoFrameTest, AFadedFrameIsDarkenedWholeAndTheNextOneIsWholeAgain) {
    const RgbImage fountain = Noise(400, 300, 5);
    const VideoLayout layout = LayOutVideoFrame({1280, 720, VideoFit::Whole, true});
    const RgbImage base = Base(layout, 200, 100, 0);
    VideoFrameComposer composer(layout, base);
    const RgbImage full = composer.Compose(fountain.Pixels.data());
    const RgbImage& black = composer.Compose(fountain.Pixels.data(), 0);
    EXPECT_TRUE(
        std::all_of(black.Pixels.begin(), black.Pixels.end(), [](uint8_t v) { return v == 0; }));
    const RgbImage half = composer.Compose(fountain.Pixels.data(), 128);
    for (size_t i = 0; i < half.Pixels.size(); i += 997) {
        ASSERT_EQ(half.Pixels[i], (full.Pixels[i] * 128 + 128) >> 8) << i;
    }
    EXPECT_EQ(composer.Compose(fountain.Pixels.data()).Pixels, full.Pixels);
}

TEST(VideoFrameTest, ABackgroundPictureCoversTheFrameCentredAndDarkened) {
    // A wide picture of three bands (red, green, blue) into a square frame: the middle band
    // fills it, darkened.
    RgbImage bands(30, 10);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            bands.Row(y)[x * 3 + x / 10] = 255;
        }
    }
    const RgbImage frame = CoverFrame(bands, 20, 20, BackgroundBrightness);
    ASSERT_EQ(frame.Width, 20);
    ASSERT_EQ(frame.Height, 20);
    const uint8_t dark = static_cast<uint8_t>((255 * BackgroundBrightness + 128) >> 8);
    for (size_t i = 0; i < frame.Pixels.size(); i += 3) {
        ASSERT_EQ(frame.Pixels[i], 0);
        ASSERT_EQ(frame.Pixels[i + 1], dark);
        ASSERT_EQ(frame.Pixels[i + 2], 0);
    }
    // A tall one into a wide frame: the middle rows.
    RgbImage tall(4, 12);
    for (int32_t y = 4; y < 8; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            tall.Row(y)[x * 3] = 255;
        }
    }
    const RgbImage wide = CoverFrame(tall, 8, 8, 256);
    for (size_t i = 0; i < wide.Pixels.size(); i += 3) {
        ASSERT_EQ(wide.Pixels[i], 255) << i;
    }
}

TEST(VideoFrameTest, PastingIsClippedToTheFrame) {
    RgbImage frame(4, 3);
    RgbImage dot(2, 2);
    std::fill(dot.Pixels.begin(), dot.Pixels.end(), uint8_t{9});
    Paste(dot, 3, -1, frame);
    Paste(dot, -5, 0, frame);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(frame.Row(y)[x * 3], x == 3 && y == 0 ? 9 : 0) << x << "," << y;
        }
    }
}

} // namespace
