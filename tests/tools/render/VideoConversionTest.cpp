// The video's fast conversion gives the plain conversion's planes to the bit, and writes nothing
// else.

#include "tools/render/outputs/FrameImage.h"
#include "audio/Tune.h"
#include "offscreen/Renderer.h"
#include "offscreen/SoftwareCanvas.h"
#include "tools/render/ffmpeg/VideoConversion.h"

#include "fountain/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// A yuv420p picture with room to spare on the right of every row and below the last, all of it
// filled with one value first, so that a stray write shows.
struct Picture {
    Picture(int32_t width, int32_t height) {
        const int32_t chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        const int32_t sizes[3][2] = {
            {width, height}, {chromaWidth, chromaHeight}, {chromaWidth, chromaHeight}};
        for (int plane = 0; plane < 3; ++plane) {
            Stride[plane] = sizes[plane][0] + 5;
            Bytes[plane].assign(static_cast<size_t>(Stride[plane]) * (sizes[plane][1] + 1), 0xA5);
        }
    }
    YuvPlanes Planes() {
        YuvPlanes planes;
        for (int plane = 0; plane < 3; ++plane) {
            planes.Data[plane] = Bytes[plane].data();
            planes.Stride[plane] = Stride[plane];
        }
        return planes;
    }
    std::vector<uint8_t> Bytes[3];
    int Stride[3] = {};
};

void ExpectSameConversion(const std::vector<uint8_t>& rgb, int32_t width, int32_t height,
                          int32_t scale) {
    Picture expected(width * scale, height * scale), actual(width * scale, height * scale);
    ConvertToYuv420Reference(rgb.data(), width, height, scale, expected.Planes());
    Yuv420Converter converter(width, height, scale);
    converter.Convert(rgb.data(), actual.Planes());
    for (int plane = 0; plane < 3; ++plane) {
        const std::vector<uint8_t>& a = actual.Bytes[plane];
        const std::vector<uint8_t>& e = expected.Bytes[plane];
        const size_t at = std::mismatch(a.begin(), a.end(), e.begin()).first - a.begin();
        ASSERT_EQ(at, a.size()) << "plane " << plane << " of " << width << " by " << height
                                << " at x" << scale << " differs at row "
                                << at / actual.Stride[plane] << ", column "
                                << at % actual.Stride[plane];
    }
}

std::vector<uint8_t> Noise(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (uint8_t& value : rgb) {
        value = static_cast<uint8_t>(random());
    }
    return rgb;
}

// Every zoom meets the 2 by 2 chroma blocks differently: whole pixels (even zooms), blocks that
// straddle two source pixels (odd ones), and odd picture sizes with a column or row left over.
TEST(VideoConversion, MatchesThePlainConversionOnNoise) {
    const struct {
        int32_t Width, Height;
    } sizes[] = {{400, 300}, {7, 5}, {1, 1}, {2, 3}, {33, 16}};
    uint32_t seed = 1;
    for (const auto& size : sizes) {
        for (const int32_t scale : {1, 2, 3, 4, 5, 8}) {
            ExpectSameConversion(Noise(size.Width, size.Height, seed++), size.Width, size.Height,
                                 scale);
        }
    }
}

// The fountain's own frames: black backgrounds with bright, saturated particles, where the
// colour arithmetic is at its extremes.
TEST(VideoConversion, MatchesThePlainConversionOnRenderedFrames) {
    const Audio tune = SynthesizeTune();
    Renderer renderer(tune, Settings{}, 1, FrameRate{60, 1}, PixelFormat::Xrgb8888);
    std::vector<uint8_t> rgb;
    int compared = 0;
    const Renderer::PresentListener compare = [&](int64_t frame, const SoftwareSurface& surface) {
        if (frame % 40 == 0) {
            SurfaceToRgb(surface, rgb);
            ASSERT_NE(std::count(rgb.begin(), rgb.end(), 0), static_cast<ptrdiff_t>(rgb.size()));
            for (const int32_t scale : {1, 3, 8}) {
                ExpectSameConversion(rgb, CanvasWidth, CanvasHeight, scale);
            }
            ++compared;
        }
    };
    for (int64_t frame = 1; frame <= 120; ++frame) {
        renderer.RenderFrame(compare);
    }
    EXPECT_EQ(compared, 3);
}

} // namespace
