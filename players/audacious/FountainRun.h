#pragma once

// FountainRun: the fountain as the Audacious plug-in runs it, on a software canvas.

#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"
#include "offscreen/SoftwareCanvas.h"

#include <cstdint>
#include <functional>
#include <memory>

// The plug-in's one fountain: the state that the DLL keeps as static data, and its canvas. Made
// once; every Start is the DLL's Init (new settings, seed, colours and start tick, the pool and
// level values carried over) and every Frame its Render, so nothing is allocated after the first
// frame.
class FountainRun {
  public:
    FountainRun();

    void Start(const Settings& settings, uint32_t seed, uint32_t tick);
    bool Started() const { return started_; }

    // The newest level byte the player handed over; the frames go on with it while nothing new
    // comes (playback stopped or paused).
    void SetLevelSample(uint8_t level) { level_ = level; }
    uint8_t LevelSample() const { return level_; }

    // One frame step at the millisecond tick. Does nothing before the first Start.
    void Frame(uint32_t tick);

    // Sees each frame's picture at its present, before the clear: CanvasWidth by CanvasHeight
    // pixels 0x00RRGGBB, `stride` pixels from one row to the next. Empty: nobody looks.
    using PresentListener = std::function<void(const uint32_t* pixels, int32_t stride)>;
    void SetPresentListener(PresentListener listener) { listener_ = std::move(listener); }
    const FountainState& State() const { return *state_; }
    const Settings& CurrentSettings() const { return settings_; }

  private:
    std::unique_ptr<FountainState> state_;
    Settings settings_;
    RandomGenerator random_;
    SoftwareCanvas canvas_;
    PresentListener listener_;
    uint8_t level_ = 0;
    bool started_ = false;
};

// The seed the DLL takes at every start: milliseconds since midnight, UTC.
uint32_t TimeOfDaySeed();
// The frame clock's reading: milliseconds of a steady clock, as a 32-bit counter that wraps.
uint32_t FrameClockTick();
