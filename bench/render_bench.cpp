// Frames per second of glowmote-render writing nothing: the built-in tune at 60 frames per
// second, the fountain and the drawing on a software surface, no pictures taken.
#include "offscreen/Renderer.h"
#include "audio/Tune.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Fps = 60;
constexpr int64_t TuneFrames = 8 * Fps; // the tune lasts eight seconds

// `tunes` plays of the tune's length per run (after the first the music may have ended).
void RenderTune(benchmark::State& state, PixelFormat format, const Settings& settings = {},
                int64_t tunes = 1, int32_t threads = 1, int32_t walkers = -1) {
    const Audio tune = SynthesizeTune();
    int64_t frames = 0;
    int64_t live = 0;
    for (auto _ : state) {
        Renderer renderer(tune, settings, 1, Fps, format, threads, walkers);
        for (int64_t k = 0; k < tunes * TuneFrames; ++k) {
            const FrameRecord record = renderer.RenderFrame();
            live += record.Live;
        }
        frames += tunes * TuneFrames;
    }
    benchmark::DoNotOptimize(live);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["mean_live_particles"] = static_cast<double>(live) / frames;
}

void BM_RenderTuneXrgb8888(benchmark::State& state) {
    RenderTune(state, PixelFormat::Xrgb8888);
}
// Particles that hardly shrink: the pool fills up to several thousand live.
void BM_RenderTuneXrgb8888FullPool(benchmark::State& state) {
    Settings settings;
    settings.SizeDecay = 0.05;
    RenderTune(state, PixelFormat::Xrgb8888, settings, 4);
}
// The same drawn on threads, whole frames at once: two, four, and the default.
void BM_RenderTuneXrgb8888FullPoolThreads(benchmark::State& state) {
    Settings settings;
    settings.SizeDecay = 0.05;
    RenderTune(state, PixelFormat::Xrgb8888, settings, 4, static_cast<int32_t>(state.range(0)));
}
// Drawing threads and threads that share the walk: (drawing, walking).
void BM_RenderTuneXrgb8888FullPoolWalkers(benchmark::State& state) {
    Settings settings;
    settings.SizeDecay = 0.05;
    RenderTune(state, PixelFormat::Xrgb8888, settings, 4, static_cast<int32_t>(state.range(0)),
               static_cast<int32_t>(state.range(1)));
}
void BM_RenderTuneRgb565(benchmark::State& state) {
    RenderTune(state, PixelFormat::Rgb565);
}
void BM_RenderTunePal8(benchmark::State& state) {
    RenderTune(state, PixelFormat::Pal8);
}

} // namespace

BENCHMARK(BM_RenderTuneXrgb8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTuneXrgb8888FullPool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTuneXrgb8888FullPoolThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(2)
    ->Arg(4)
    ->Arg(DefaultDrawingThreads());
BENCHMARK(BM_RenderTuneXrgb8888FullPoolWalkers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({5, 2})
    ->Args({7, 3});
BENCHMARK(BM_RenderTuneRgb565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderTunePal8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
