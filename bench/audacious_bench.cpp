// What the Audacious plug-in costs per second of music, beside glowmote-render on one thread for
// the same frames: the built-in tune at 60 frames per second with the shipped settings, each run
// from a fresh fountain. The plug-in's rows take each frame's level from a block of float samples
// as Audacious hands them over, run the frame step and paint the widget into a picture the size of
// the widget (as Qt paints into the window's backing store), at zoom 1 (400 by 300) and 2.
#include "audio/Tune.h"
#include "audio/Waveform.h"
#include "offscreen/Renderer.h"
#include "players/audacious/FountainRun.h"
#include "players/audacious/FountainWidget.h"
#include "players/audacious/PcmLevel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <vector>

namespace {

constexpr int32_t Fps = 60;
constexpr int64_t TuneFrames = 8 * Fps; // the tune lasts eight seconds
constexpr int PcmFrames = 512;

uint32_t TickOf(int64_t frame) {
    return static_cast<uint32_t>(frame * 1000 / Fps);
}

void ReportPerMusicSecond(benchmark::State& state) {
    // Each iteration plays the tune's eight seconds: the time per second of music.
    state.counters["per_music_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * TuneFrames / Fps,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// glowmote-render's frames on one thread, writing nothing.
void BM_RendererOneThread(benchmark::State& state) {
    const Audio tune = SynthesizeTune();
    for (auto _ : state) {
        Renderer renderer(tune, Settings{}, 1, Fps, PixelFormat::Xrgb8888, 1);
        for (int64_t k = 0; k < TuneFrames; ++k) {
            benchmark::DoNotOptimize(renderer.RenderFrame());
        }
    }
    ReportPerMusicSecond(state);
}

// The tune as Audacious hands it to a visualization: interleaved floats, full scale 1.
std::vector<float> TuneAsFloats(const Audio& tune) {
    std::vector<float> floats(tune.Samples.size());
    for (size_t i = 0; i < floats.size(); ++i) {
        floats[i] = static_cast<float>(tune.Samples[i] / 32768.0);
    }
    return floats;
}

// The block of PcmFrames frames whose newest one is playing at `tick`; silence past the end.
const float* BlockAt(const Audio& tune, const std::vector<float>& floats,
                     const std::vector<float>& silence, uint32_t tick) {
    const int64_t position = static_cast<int64_t>(tick) * tune.SampleRate / 1000;
    if (position < PcmFrames - 1 || position >= static_cast<int64_t>(tune.FrameCount())) {
        return silence.data();
    }
    return &floats[static_cast<size_t>(position - (PcmFrames - 1)) * tune.Channels];
}

// The plug-in's frames and paints; `paint` false for the frames alone.
void PluginFrames(benchmark::State& state, int zoom, bool paint) {
    const Audio tune = SynthesizeTune();
    const std::vector<float> floats = TuneAsFloats(tune);
    const std::vector<float> silence(static_cast<size_t>(PcmFrames) * tune.Channels, 0.0f);
    QImage backingStore(400 * zoom, 300 * zoom, QImage::Format_RGB32);
    for (auto _ : state) {
        FountainRun run;
        run.Start(Settings{}, 1, 0);
        std::unique_ptr<FountainWidget> widget;
        if (paint) {
            widget = std::make_unique<FountainWidget>(run, false);
            widget->resize(backingStore.size());
        }
        for (int64_t k = 1; k <= TuneFrames; ++k) {
            const uint32_t tick = TickOf(k);
            run.SetLevelSample(
                PcmLevelSample(BlockAt(tune, floats, silence, tick), tune.Channels, PcmFrames));
            run.Frame(tick);
            if (widget) {
                widget->render(&backingStore);
            }
        }
        // The same fountain as glowmote-render's: the same level bytes at the same ticks.
        if (LevelSampleAtTick(tune, TickOf(TuneFrames / 2)) !=
            PcmLevelSample(BlockAt(tune, floats, silence, TickOf(TuneFrames / 2)), tune.Channels,
                           PcmFrames)) {
            state.SkipWithError("the level bytes differ from glowmote-render's");
        }
    }
    ReportPerMusicSecond(state);
}

// With no widget: the frames alone, as glowmote-render's.
void BM_PluginFramesOnly(benchmark::State& state) {
    PluginFrames(state, 1, false);
}
void BM_PluginFramesAndPaint(benchmark::State& state) {
    PluginFrames(state, static_cast<int>(state.range(0)), true);
}

// The widget's part alone, TuneFrames times: one picture zoomed into its pixels and painted.
void BM_PaintOnly(benchmark::State& state) {
    const int zoom = static_cast<int>(state.range(0));
    QImage backingStore(400 * zoom, 300 * zoom, QImage::Format_RGB32);
    const std::vector<uint32_t> picture(400 * 300, 0x00FF8040);
    FountainRun run;
    FountainWidget widget(run, false);
    widget.resize(backingStore.size());
    for (auto _ : state) {
        for (int64_t k = 0; k < TuneFrames; ++k) {
            widget.ShowPicture(picture.data(), 400);
            widget.render(&backingStore);
        }
    }
    ReportPerMusicSecond(state);
}

} // namespace

BENCHMARK(BM_RendererOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PluginFramesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2);
BENCHMARK(BM_PluginFramesAndPaint)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2);

int main(int argc, char** argv) {
    // Painting into a picture needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
