// Drawing in bands on threads gives the pictures and the trace of one thread, to the byte.

#include "offscreen/Renderer.h"
#include "offscreen/TraceLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Picture(const SoftwareSurface& surface) {
    const SurfaceView& view = surface.View();
    const size_t rowBytes =
        static_cast<size_t>(view.Width) * static_cast<size_t>(view.BitCount / 8);
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < view.Height; ++y) {
        const uint8_t* row = PixelAddress(view, 0, y);
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

struct BandedRun {
    std::vector<std::vector<uint8_t>> Pictures; // of the frames looked at
    std::vector<std::string> Trace;
    std::vector<uint8_t> Last; // the picture after the last frame, not looked at before
};

// Every third frame looked at, so that the others are drawn while the next ones walk.
BandedRun RunFrames(int32_t threads, PixelFormat format, const Settings& settings, int frames) {
    static const Audio tune = SynthesizeTune();
    Renderer renderer(tune, settings, 3, 60, format, threads);
    BandedRun run;
    const Renderer::PresentListener look = [&](int64_t, const SoftwareSurface& surface) {
        run.Pictures.push_back(Picture(surface));
    };
    for (int k = 1; k <= frames; ++k) {
        run.Trace.push_back(
            TraceLine(renderer.RenderFrame(k % 3 == 0 ? look : Renderer::PresentListener{})));
    }
    run.Last = Picture(renderer.Canvas().Surface());
    return run;
}

TEST(BandedRender, EveryThreadCountGivesTheSameBytes) {
    Settings fullPool;
    fullPool.SizeDecay = 0.05; // several thousand particles live, all over the surface
    fullPool.SpriteStyle = 3;
    Settings growing;
    growing.SizeDecay = -0.5; // particles wider than the largest block take the general path
    const struct {
        const char* Name;
        PixelFormat Format;
        const Settings& Values;
        int Frames;
    } cases[] = {
        {"xrgb8888 full pool", PixelFormat::Xrgb8888, fullPool, 300},
        {"rgb565 full pool", PixelFormat::Rgb565, fullPool, 120},
        {"xrgb8888 growing", PixelFormat::Xrgb8888, growing, 150},
    };
    for (const auto& c : cases) {
        const BandedRun one = RunFrames(1, c.Format, c.Values, c.Frames);
        for (const int32_t threads : {2, 3, 8}) {
            const BandedRun banded = RunFrames(threads, c.Format, c.Values, c.Frames);
            EXPECT_EQ(banded.Trace, one.Trace) << c.Name << ", " << threads << " threads";
            EXPECT_TRUE(banded.Pictures == one.Pictures) << c.Name << ", " << threads << " threads";
            EXPECT_TRUE(banded.Last == one.Last) << c.Name << ", " << threads << " threads";
        }
    }
}

TEST(BandedRender, FormatsWithoutKernelsAndOneThreadDrawOnTheCallingThread) {
    static const Audio tune = SynthesizeTune();
    EXPECT_EQ(Renderer(tune, Settings{}, 1, 60, PixelFormat::Pal8, 4).DrawingThreads(), 1);
    EXPECT_EQ(Renderer(tune, Settings{}, 1, 60, PixelFormat::Xrgb8888, 1).DrawingThreads(), 1);
}

} // namespace
