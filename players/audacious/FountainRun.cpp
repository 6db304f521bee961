// FountainRun: the fountain's start and frames on a software canvas.

#include "players/audacious/FountainRun.h"

#include "fountain/FrameStep.h"

#include <chrono>
#include <cstring>

FountainRun::FountainRun()
    : state_(std::make_unique<FountainState>()), canvas_(PixelFormat::Xrgb8888),
      picture_(static_cast<size_t>(CanvasWidth) * CanvasHeight, 0) {
    canvas_.SetPresentListener([this](const SoftwareSurface& surface) {
        const SurfaceView& view = surface.View();
        for (int32_t y = 0; y < CanvasHeight; ++y) {
            std::memcpy(&picture_[static_cast<size_t>(y) * CanvasWidth],
                        view.Pixels + static_cast<ptrdiff_t>(y) * view.Pitch,
                        sizeof(uint32_t) * CanvasWidth);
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
