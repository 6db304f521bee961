// The frame step's cost with a canvas that draws nothing, for a full pool and a typical one.
#include "fountain/FrameStep.h"
#include "fountain/InstructionSet.h"
#include "fountain/ParticlePool.h"
#include "offscreen/Renderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace {

class NullCanvas final : public FountainCanvas {
  public:
    // The passes must have been written, but nothing reads them.
    void DrawPasses(std::span<const AdditivePass> passes) override {
        benchmark::DoNotOptimize(passes.data());
        benchmark::ClobberMemory();
    }
    void Present() override {}
    void Clear() override {}
};

constexpr uint32_t FrameMilliseconds = 17; // about 60 frames per second

struct Run {
    std::unique_ptr<FountainState> State = std::make_unique<FountainState>();
    Settings Values;
    RandomGenerator Random;
    NullCanvas Canvas;
    uint32_t Tick = 1000;

    void Step() {
        Tick += FrameMilliseconds;
        FrameStep(*State, Values, Random, Tick, 255, Canvas);
    }
    // Every slot live and none retiring (no shrinking).
    void FillPool() {
        Values.SizeDecay = 0;
        StartFountain(*State, Random, 12345, Tick);
        while (CountLiveParticles(*State) < ParticleCount) {
            Step();
        }
    }
};

// False, with the benchmark skipped, if the processor cannot run the level.
bool UseLevel(benchmark::State& benchState, SimdLevel level) {
    if (UseInstructionSet(level) != level) {
        benchState.SkipWithError("this processor cannot run the level");
        return false;
    }
    return true;
}

// Every slot live and none retiring (no shrinking), so every frame draws and moves 8000.
void BM_FrameStepFullPool(benchmark::State& benchState, SimdLevel level) {
    if (!UseLevel(benchState, level)) {
        return;
    }
    Run run;
    run.FillPool();
    for (auto _ : benchState) {
        run.Step();
    }
    benchState.counters["live"] = static_cast<double>(CountLiveParticles(*run.State));
}

// Default settings at 60 frames per second and a loud level: the pool settles near 800 live.
void BM_FrameStepTypicalPool(benchmark::State& benchState, SimdLevel level) {
    if (!UseLevel(benchState, level)) {
        return;
    }
    Run run;
    StartFountain(*run.State, run.Random, 12345, run.Tick);
    for (int frame = 0; frame < 2000; ++frame) {
        run.Step();
    }
    for (auto _ : benchState) {
        run.Step();
    }
    benchState.counters["live"] = static_cast<double>(CountLiveParticles(*run.State));
}

// The full pool's walk alone, in one piece and in parts of 128 slots walked one after another and
// then launched into: what walking in parts (for threads that share a frame's walk) costs a
// thread beside the walk in one piece.
void BM_WalkFullPool(benchmark::State& benchState, SimdLevel level, int32_t partSlots) {
    if (!UseLevel(benchState, level)) {
        return;
    }
    Run run;
    run.FillPool();
    FountainState& state = *run.State;
    FreeSlots free[ParticleCount / PartAlignment];
    for (auto _ : benchState) {
        state.SpawnBudget = SpawnPerFrame;
        int32_t live = 0;
        if (partSlots == 0) {
            live = WalkPool(state, run.Values, run.Random, run.Canvas);
        } else {
            int32_t part = 0;
            for (int32_t first = 0; first < ParticleCount; first += partSlots, ++part) {
                live += WalkPoolPart(state, run.Values, first,
                                     std::min(first + partSlots, ParticleCount), run.Canvas,
                                     free[part]);
            }
            live += LaunchIntoFreeSlots(state, run.Values, run.Random,
                                        std::span<const FreeSlots>(free, part));
        }
        benchmark::DoNotOptimize(live);
    }
}
} // namespace

// A row per level that has a table (those the processor lacks are skipped when run).
int main(int argc, char** argv) {
    for (const auto& [name, run] :
         {std::pair{"BM_FrameStepFullPool/", &BM_FrameStepFullPool},
          std::pair{"BM_FrameStepTypicalPool/", &BM_FrameStepTypicalPool}}) {
        for (const InstructionSet* set : InstructionSets()) {
            benchmark::RegisterBenchmark((name + std::string(SimdLevelName(set->Level))).c_str(),
                                         run, set->Level)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const InstructionSet* set : InstructionSets()) {
        const std::string level = SimdLevelName(set->Level);
        benchmark::RegisterBenchmark(("BM_WalkFullPool/whole/" + level).c_str(), BM_WalkFullPool,
                                     set->Level, 0)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_WalkFullPool/parts128/" + level).c_str(), BM_WalkFullPool,
                                     set->Level, 128)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
