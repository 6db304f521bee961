// Renderer: the fountain's frames on a software surface, one at a time.

#include "offscreen/Renderer.h"

#include "fountain/FrameStep.h"
#include "audio/Waveform.h"

Renderer::Renderer(const Audio& audio, const Settings& settings, uint32_t seed, FrameRate fps,
                   PixelFormat format, int32_t threads, int32_t walkers)
    : audio_(audio), settings_(settings), fps_(fps), state_(std::make_unique<FountainState>()),
      canvas_(format) {
    drawingThreads_ = canvas_.DrawOnThreads(threads, walkers);
    StartFountain(*state_, random_, seed, 0);
}

FrameRecord Renderer::RenderFrame(const PresentListener& onPresent) {
    // Only a frame that is looked at waits for its picture; the others are drawn while the next
    // frames walk.
    if (onPresent) {
        canvas_.SetPresentListener(
            [&onPresent, this](const SoftwareSurface& surface) { onPresent(frame_, surface); });
    } else {
        canvas_.SetPresentListener(nullptr);
    }
    FrameRecord record = Step(canvas_, canvas_.Walker());
    canvas_.SetPresentListener(nullptr);
    return record;
}

void Renderer::SetPictureListener(const PresentListener& listener) {
    canvas_.SetPictureListener(listener);
}

FrameRecord Renderer::RunFrame(bool look) {
    if (look) {
        canvas_.LookAtNextPresent(frame_ + 1);
    }
    return Step(canvas_, canvas_.Walker());
}

namespace {

class NothingDrawn final : public FountainCanvas {
  public:
    void DrawPasses(std::span<const AdditivePass>) override {}
    void DrawParticles(std::span<const ParticlePasses>) override {}
    void Present() override {}
    void Clear() override {}
};

} // namespace

FrameRecord Renderer::SkipFrame() {
    NothingDrawn nothing;
    return Step(nothing, nullptr);
}

FrameRecord Renderer::Step(FountainCanvas& canvas, PoolWalker* walker) {
    ++frame_;
    const auto tick = static_cast<uint32_t>(FrameTick(frame_, fps_));
    const uint8_t sample = LevelSampleAtTick(audio_, tick);
    const int32_t live = FrameStep(*state_, settings_, random_, tick, sample, canvas, walker);

    FrameRecord record;
    record.Frame = frame_;
    record.Tick = tick;
    record.FrameTime = state_->FrameTime;
    // The frame step folds a sample in and counts up, or latches and starts the count at 0.
    if (state_->LevelFrameCount != 0) {
        record.LevelSample = sample;
    }
    record.Live = live;
    record.Drift = settings_.Drift;
    record.DriftRate = settings_.DriftRate;
    record.Current = state_->CurrentColor;
    record.Target = state_->TargetColor;
    return record;
}

int32_t CountLiveParticles(const FountainState& state) {
    int32_t live = 0;
    for (const TParticle& particle : state.Particles) {
        live += particle.Alive != 0;
    }
    return live;
}
