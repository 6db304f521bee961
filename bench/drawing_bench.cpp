// The additive pattern draw on whole frames of particles: the reference against each kernel
// level, and beside them the bound, the same rectangles through the kernel alone on blocks
// sampled beforehand, and the same particles as whole records. Compare the rows of one frame and
// format: the ratio of their times is the speed-up, or what the draw costs around its kernel.
#include "bench/BlendFrames.h"

#include "drawing/BlendRect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

const BlendFrame& RealisticFrame() {
    static const BlendFrame frame = MakeBlendFrame(800, 4, 21, 1);
    return frame;
}

// A full pool of small sprites: many passes, few pixels each.
const BlendFrame& SmallSpriteFrame() {
    static const BlendFrame frame = MakeBlendFrame(3600, 4, 12, 3);
    return frame;
}

const BlendFrame& WorstFrame() {
    static const BlendFrame frame = MakeBlendFrame(8000, 21, 21, 2);
    return frame;
}

void CountPixels(benchmark::State& state, const BlendFrame& frame) {
    state.counters["per_pixel"] = benchmark::Counter(static_cast<double>(frame.Pixels),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// False, with the benchmark skipped, if the processor cannot run the level.
bool UseLevel(benchmark::State& state, BlendLevel level) {
    if (!UseBlendLevel(level)) {
        state.SkipWithError("processor lacks this kernel level");
        return false;
    }
    return true;
}

void DrawFrame(benchmark::State& state, const BlendFrame& frame, PixelFormat format,
               BlendLevel level) {
    if (!UseLevel(state, level)) {
        return;
    }
    BlendScene scene(format);
    for (auto _ : state) {
        scene.Draw(frame);
        benchmark::DoNotOptimize(scene.Dest->View().Pixels);
        benchmark::ClobberMemory();
    }
    CountPixels(state, frame);
    UseInstructionSet(ChosenSimdLevel());
}

// The frame's passes as the walk hands them over: one record per particle (MakeBlendFrame gives
// each its three passes in a row).
std::vector<ParticlePasses> ParticlesOf(const BlendFrame& frame) {
    std::vector<ParticlePasses> particles;
    for (size_t first = 0; first + 2 < frame.Passes.size(); first += 3) {
        const AdditivePass* passes = &frame.Passes[first];
        particles.push_back({passes[0].DestRect,
                             passes[0].PatternIndex / 3,
                             {passes[0].Alpha, passes[1].Alpha, passes[2].Alpha},
                             7});
    }
    return particles;
}

void DrawParticles(benchmark::State& state, const BlendFrame& frame, PixelFormat format,
                   BlendLevel level) {
    if (!UseLevel(state, level)) {
        return;
    }
    BlendScene scene(format);
    const std::vector<ParticlePasses> particles = ParticlesOf(frame);
    const std::span<const ParticlePasses> all(particles);
    constexpr size_t Batch = BlendScene::BatchSize / PassesPerParticle;
    for (auto _ : state) {
        for (size_t first = 0; first < all.size(); first += Batch) {
            scene.Sheet.DrawParticles(*scene.Dest,
                                      all.subspan(first, std::min(Batch, all.size() - first)));
        }
        benchmark::DoNotOptimize(scene.Dest->View().Pixels);
        benchmark::ClobberMemory();
    }
    CountPixels(state, frame);
    UseInstructionSet(ChosenSimdLevel());
}

void KernelAlone(benchmark::State& state, const BlendFrame& frame, PixelFormat format,
                 BlendLevel level) {
    if (!UseLevel(state, level)) {
        return;
    }
    BlendScene scene(format);
    const KernelFrame kernel(scene, frame);
    for (auto _ : state) {
        kernel.Draw();
        benchmark::DoNotOptimize(scene.Dest->View().Pixels);
        benchmark::ClobberMemory();
    }
    CountPixels(state, frame);
    UseInstructionSet(ChosenSimdLevel());
}

void Register() {
    const auto& formats = BlendFormats;
    const std::vector<BlendLevel> levels = BlendLevels();
    const std::pair<const char*, const BlendFrame& (*)()> frames[] = {
        {"realistic", RealisticFrame}, {"small", SmallSpriteFrame}, {"worst", WorstFrame}};
    for (const auto& [frameName, frame] : frames) {
        for (const auto& [formatName, format] : formats) {
            for (const BlendLevel level : levels) {
                const std::string suffix =
                    std::string(frameName) + "/" + formatName + "/" + BlendLevelName(level);
                benchmark::RegisterBenchmark(
                    ("DrawFrame/" + suffix).c_str(),
                    [frame = frame, format = format, level = level](benchmark::State& state) {
                        DrawFrame(state, frame(), format, level);
                    })
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(
                    ("DrawParticles/" + suffix).c_str(),
                    [frame = frame, format = format, level = level](benchmark::State& state) {
                        DrawParticles(state, frame(), format, level);
                    })
                    ->Unit(benchmark::kMicrosecond);
                if (!level) {
                    continue; // no kernel to time alone
                }
                benchmark::RegisterBenchmark(
                    ("KernelAlone/" + suffix).c_str(),
                    [frame = frame, format = format, level = level](benchmark::State& state) {
                        KernelAlone(state, frame(), format, level);
                    })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

const int registered = (Register(), 0);

} // namespace

BENCHMARK_MAIN();
