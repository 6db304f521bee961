// The cost of composing one video frame: the fountain's picture zoomed (sharp, or area-averaged
// for the fill) and added onto a base that holds a background picture, the cover and the text.
// The base is made once per video; each frame writes the fountain's place again (and the whole
// frame while it fades).
#include "offscreen/VideoFrame.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

RgbImage Picture(int32_t width, int32_t height, uint32_t seed) {
    RgbImage image(width, height);
    std::mt19937 random(seed);
    for (uint8_t& v : image.Pixels) {
        v = static_cast<uint8_t>(random());
    }
    return image;
}

void Compose(benchmark::State& state, int32_t width, int32_t height, VideoFit fit,
             int32_t brightness = 256) {
    const VideoLayout layout = LayOutVideoFrame({width, height, fit, true, true, true, true});
    RgbImage base = CoverFrame(Picture(1600, 1200, 1), width, height, BackgroundBrightness);
    Paste(ScaleTo(Picture(600, 600, 2), layout.Cover.Width, layout.Cover.Height), layout.Cover.X,
          layout.Cover.Y, base);
    VideoFrameComposer composer(layout, std::move(base));
    const RgbImage fountain = Picture(400, 300, 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            composer.Compose(fountain.Pixels.data(), brightness).Pixels.data());
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Compose1080pWhole(benchmark::State& state) {
    Compose(state, 1920, 1080, VideoFit::Whole);
}
void BM_Compose1080pFill(benchmark::State& state) {
    Compose(state, 1920, 1080, VideoFit::Fill);
}
void BM_Compose1080pWholeFading(benchmark::State& state) {
    Compose(state, 1920, 1080, VideoFit::Whole, 128);
}
void BM_ComposeVerticalFill(benchmark::State& state) {
    Compose(state, 1080, 1920, VideoFit::Fill);
}
void BM_Compose4kWhole(benchmark::State& state) {
    Compose(state, 3840, 2160, VideoFit::Whole);
}

} // namespace

BENCHMARK(BM_Compose1080pWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose1080pFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose1080pWholeFading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeVerticalFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose4kWhole)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
