// The additive pattern draw, reference against the fast kernels, on whole frames of particles.
// Compare the rows of one format and frame: the ratio of their times is the speed-up.
#include "tools/blendbench/BlendFrames.h"

#include "drawing/BlendRect.h"

#include <benchmark/benchmark.h>

namespace {

const BlendFrame& RealisticFrame() {
    static const BlendFrame frame = MakeBlendFrame(800, 4, 21, 1);
    return frame;
}

const BlendFrame& WorstFrame() {
    static const BlendFrame frame = MakeBlendFrame(8000, 21, 21, 2);
    return frame;
}

void DrawFrame(benchmark::State& state, const BlendFrame& frame, PixelFormat format,
               BlendKernelLevel level) {
    if (level > SupportedBlendKernelLevel()) {
        state.SkipWithError("processor lacks this kernel level");
        return;
    }
    SetBlendKernelLevel(level);
    BlendScene scene(format);
    for (auto _ : state) {
        scene.Draw(frame);
        benchmark::DoNotOptimize(scene.Dest->View().Pixels);
        benchmark::ClobberMemory();
    }
    state.counters["per_pixel"] = benchmark::Counter(static_cast<double>(frame.Pixels),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    SetBlendKernelLevel(SupportedBlendKernelLevel());
}

void Register() {
    const std::pair<const char*, PixelFormat> formats[] = {{"xrgb8888", PixelFormat::Xrgb8888},
                                                           {"rgb888", PixelFormat::Rgb888},
                                                           {"rgb565", PixelFormat::Rgb565},
                                                           {"rgb555", PixelFormat::Rgb555}};
    const std::pair<const char*, BlendKernelLevel> levels[] = {
        {"reference", BlendKernelLevel::Reference},
        {"sse2", BlendKernelLevel::Sse2},
        {"avx2", BlendKernelLevel::Avx2}};
    const std::pair<const char*, const BlendFrame& (*)()> frames[] = {{"realistic", RealisticFrame},
                                                                      {"worst", WorstFrame}};
    for (const auto& [frameName, frame] : frames) {
        for (const auto& [formatName, format] : formats) {
            for (const auto& [levelName, level] : levels) {
                const std::string name =
                    std::string("DrawFrame/") + frameName + "/" + formatName + "/" + levelName;
                benchmark::RegisterBenchmark(name.c_str(), [frame = frame, format = format,
                                                            level =
                                                                level](benchmark::State& state) {
                    DrawFrame(state, frame(), format, level);
                })->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

const int registered = (Register(), 0);

} // namespace

BENCHMARK_MAIN();
