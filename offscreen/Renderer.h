#pragma once

// Renderer: the fountain's frames on a software surface, and what the trace tells of each.

#include "fountain/FountainState.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"
#include "offscreen/FrameRate.h"
#include "offscreen/SoftwareCanvas.h"
#include "audio/Audio.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// What the trace tells of one frame, taken after the frame step.
struct FrameRecord {
    int64_t Frame = 0;
    uint32_t Tick = 0;
    double FrameTime = 0;
    std::optional<uint8_t> LevelSample; // empty in a frame that latched the level
    int32_t Live = 0;                   // live particles after the walk
    double Drift = 0;
    double DriftRate = 0;
    TColor Current{};
    TColor Target{};
};

// One run of the fountain as the plug-in's Init and Render make it, on a software canvas: a fresh
// fountain state, started with the seed at tick 0, then one frame step per call. With `threads`
// above one the frames are drawn on that many threads while this one walks on, sharing the walk
// with `walkers` threads (-1: WalkingThreadsFor) (the same bytes as with one); the plug-in itself
// always draws on the host's thread.
class Renderer {
  public:
    Renderer(const Audio& audio, const Settings& settings, uint32_t seed, FrameRate fps,
             PixelFormat format, int32_t threads = 1, int32_t walkers = -1);

    // Runs the next frame. `onPresent` (may be empty) sees the picture at the present.
    using PresentListener = std::function<void(int64_t frame, const SoftwareSurface&)>;
    FrameRecord RenderFrame(const PresentListener& onPresent = {});
    // Runs the next frame; with `look`, its picture goes to the picture listener. Where threads
    // draw, that happens once the picture is drawn, in frame order, during a later call or Flush,
    // so that the drawing need not hold the next frames up.
    void SetPictureListener(const PresentListener& listener);
    FrameRecord RunFrame(bool look);
    // Runs the next frame drawing nothing: the state moves on as in any frame (the drawing never
    // changes it), so the frames after it are those of a run that drew it. For the frames before
    // a clip.
    FrameRecord SkipFrame();
    // Returns when every picture owed to the picture listener is delivered.
    void Flush() { canvas_.Flush(); }

    int64_t FramesDone() const { return frame_; }
    const FountainState& State() const { return *state_; }
    const Settings& CurrentSettings() const { return settings_; }
    const SoftwareCanvas& Canvas() const { return canvas_; }
    // The threads that draw.
    int32_t DrawingThreads() const { return drawingThreads_; }

  private:
    const Audio& audio_;
    Settings settings_;
    FrameRate fps_;
    std::unique_ptr<FountainState> state_;
    RandomGenerator random_;
    SoftwareCanvas canvas_;
    int64_t frame_ = 0;
    int32_t drawingThreads_ = 1;

    FrameRecord Step(FountainCanvas& canvas, PoolWalker* walker);
};

int32_t CountLiveParticles(const FountainState& state);
