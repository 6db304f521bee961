#pragma once

// The particle draws of one frame, for timing the blend: what the fountain asks of the drawing
// surface, from a fixed seed.

#include "drawing/DrawAdditive.h"
#include "drawing/SoftwareSurface.h"
#include "drawing/SpriteSheet.h"
#include "drawing/TRect.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

struct BlendCall {
    TRect Dest;
    int32_t Pattern;
    int32_t Alpha;
};

struct BlendFrame {
    std::vector<BlendCall> Calls;
    int64_t Pixels = 0; // destination pixels written or keyed, after clipping
};

// `particles` particles, three passes each, squares `minSize` to `maxSize` wide, Alpha 0 to 254.
inline BlendFrame MakeBlendFrame(int32_t particles, int32_t minSize, int32_t maxSize,
                                 uint32_t seed) {
    std::mt19937 random(seed);
    BlendFrame frame;
    for (int32_t p = 0; p < particles; ++p) {
        const int32_t size = std::uniform_int_distribution<int32_t>(minSize, maxSize)(random);
        const int32_t left = std::uniform_int_distribution<int32_t>(-10, 400)(random);
        const int32_t top = std::uniform_int_distribution<int32_t>(-10, 300)(random);
        const int32_t style = std::uniform_int_distribution<int32_t>(0, 2)(random);
        const TRect dest{left, top, left + size, top + size};
        for (int32_t pass = 0; pass < 3; ++pass) {
            const int32_t alpha = std::uniform_int_distribution<int32_t>(0, 254)(random);
            frame.Calls.push_back({dest, 3 * style + pass, alpha});
            if (alpha > 0) {
                const int32_t w = std::min(dest.Right, 400) - std::max(dest.Left, 0);
                const int32_t h = std::min(dest.Bottom, 300) - std::max(dest.Top, 0);
                frame.Pixels += w > 0 && h > 0 ? int64_t{w} * h : 0;
            }
        }
    }
    return frame;
}

// The 400 by 300 drawing surface and the sheet's pattern surface, in one format.
struct BlendScene {
    std::unique_ptr<SoftwareSurface> Dest;
    std::unique_ptr<SoftwareSurface> Sheet;

    explicit BlendScene(PixelFormat format)
        : Dest(std::make_unique<SoftwareSurface>(400, 300, format)),
          Sheet(std::make_unique<SoftwareSurface>(60, 60, format)) {
        const Picture& picture = SpriteSheetPicture();
        const SurfaceView& view = Sheet->View();
        for (int32_t y = 0; y < 60; ++y) {
            for (int32_t x = 0; x < 60; ++x) {
                WritePixel(view, x, y, RgbToPixel(view, picture.Rgb(x, y)));
            }
        }
    }

    void Draw(const BlendFrame& frame) {
        const SurfaceView& dest = Dest->View();
        const SurfaceView& sheet = Sheet->View();
        for (const BlendCall& call : frame.Calls) {
            const TRect source{20 * (call.Pattern % 3), 20 * (call.Pattern / 3),
                               20 * (call.Pattern % 3) + 20, 20 * (call.Pattern / 3) + 20};
            DrawAdditive(dest, call.Dest, source, sheet, true, 0, call.Alpha);
        }
    }
};
