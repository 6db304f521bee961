// Frames per second of glowmote-render writing nothing: the built-in tune at 60 frames per
// second, the fountain and the drawing on a software surface, no pictures taken.
#include "tools/common/Audio.h"
#include "tools/render/Renderer.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Fps = 60;
constexpr int64_t TuneFrames = 8 * Fps; // the tune lasts eight seconds

void RenderTune(benchmark::State& state, PixelFormat format) {
    const Audio tune = SynthesizeTune();
    int64_t frames = 0;
    int64_t live = 0;
    for (auto _ : state) {
        Renderer renderer(tune, Settings{}, 1, Fps, format);
        for (int64_t k = 0; k < TuneFrames; ++k) {
            const FrameRecord record = renderer.RenderFrame();
            live += record.Live;
        }
        frames += TuneFrames;
    }
    benchmark::DoNotOptimize(live);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["mean_live_particles"] = static_cast<double>(live) / frames;
}

void BM_RenderTuneXrgb8888(benchmark::State& state) {
    RenderTune(state, PixelFormat::Xrgb8888);
}
void BM_RenderTuneRgb565(benchmark::State& state) {
    RenderTune(state, PixelFormat::Rgb565);
}
void BM_RenderTunePal8(benchmark::State& state) {
    RenderTune(state, PixelFormat::Pal8);
}

} // namespace

BENCHMARK(BM_RenderTuneXrgb8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTuneRgb565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTunePal8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
