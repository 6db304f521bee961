// FountainRun: the fountain's start and frames on a software canvas.

#include "players/audacious/FountainRun.h"

#include "fountain/FrameStep.h"

#include <chrono>

FountainRun::FountainRun()
    : state_(std::make_unique<FountainState>()), canvas_(PixelFormat::Xrgb8888) {
    // The picture goes straight from the surface to whoever shows it: no copy of its own.
    canvas_.SetPresentListener([this](const SoftwareSurface& surface) {
        if (listener_) {
            const SurfaceView& view = surface.View();
            listener_(reinterpret_cast<const uint32_t*>(view.Pixels),
                      view.Pitch / static_cast<int32_t>(sizeof(uint32_t)));
        }
    });
}

void FountainRun::Start(const Settings& settings, uint32_t seed, uint32_t tick) {
    settings_ = settings;
    StartFountain(*state_, random_, seed, tick);
    started_ = true;
}

void FountainRun::Frame(uint32_t tick) {
    if (started_) {
        FrameStep(*state_, settings_, random_, tick, level_, canvas_);
    }
}

uint32_t TimeOfDaySeed() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    return static_cast<uint32_t>(sinceEpoch.count() % (int64_t{24} * 60 * 60 * 1000));
}

uint32_t FrameClockTick() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
