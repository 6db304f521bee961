#pragma once

// FountainRun: the fountain as the Audacious plug-in runs it, on a software canvas.

#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"
#include "offscreen/SoftwareCanvas.h"

#include <cstdint>
#include <memory>
#include <vector>

// The plug-in's one fountain: the state that the DLL keeps as static data, its canvas, and the
// picture of the last frame. Made once; every Start is the DLL's Init (new settings, seed,
// colours and start tick, the pool and level values carried over) and every Frame its Render, so
// nothing is allocated after the first frame.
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

    // The picture of the last frame at its present: CanvasWidth by CanvasHeight pixels
    // 0x00RRGGBB, row after row; black before the first frame.
    const uint32_t* Picture() const { return picture_.data(); }
    const FountainState& State() const { return *state_; }
    const Settings& CurrentSettings() const { return settings_; }

  private:
    std::unique_ptr<FountainState> state_;
    Settings settings_;
    RandomGenerator random_;
    SoftwareCanvas canvas_;
    std::vector<uint32_t> picture_;
    uint8_t level_ = 0;
    bool started_ = false;
};

// The seed the DLL takes at every start: milliseconds since midnight, UTC.
uint32_t TimeOfDaySeed();
// The frame clock's reading: milliseconds of a steady clock, as a 32-bit counter that wraps.
uint32_t FrameClockTick();
