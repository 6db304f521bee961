#pragma once

// SoftwareCanvas: the fountain's canvas over a software surface, and its palette.

#include "drawing/PictureItem.h"
#include "drawing/SoftwareSurface.h"
#include "offscreen/FrameDrawing.h"
#include "fountain/FountainCanvas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

inline constexpr int32_t CanvasWidth = 400;
inline constexpr int32_t CanvasHeight = 300;

// The fixed palette of a palette-indexed run, standing in for the system palette: entries 0 to
// 215 are the 6 by 6 by 6 colour cube with levels 0, 51, 102, 153, 204 and 255 (entry 36 r + 6 g
// + b), entries 216 to 255 a ramp of 40 greys, round(255 k / 41) for k = 1 to 40. Entry 0 is
// black, so clearing to 0 and the sheet's colour key are both black.
const std::array<uint32_t, 256>& RenderPalette();

// The plug-in's drawing surface and sprite sheet in software: a 400 by 300 surface of one pixel
// format, and the "Particle" item built on pattern surfaces of the same format.
class SoftwareCanvas : public FountainCanvas {
  public:
    explicit SoftwareCanvas(PixelFormat format);
    ~SoftwareCanvas() override;

    // Draws the frames from here on with `threads` threads, each frame whole on one of them (the
    // pictures are the same to the byte); one, a format without a kernel, or a build without
    // threads draws on the calling thread. Returns the threads drawing. `walkers` threads (-1:
    // WalkingThreadsFor) share each frame's walk with the calling one, through Walker. The
    // calling thread takes the frames over for a while where it makes them faster alone
    // (ThreadsOrCaller).
    int32_t DrawOnThreads(int32_t threads, int32_t walkers = -1);
    // What walks the pool of the frame being made (FrameStep's walker): null where the calling
    // thread walks it alone.
    PoolWalker* Walker();

    // Where threads draw, frames are drawn while the next ones are worked out, so their pictures
    // come later: the picture of the next Present goes to the picture listener with `tag`, once
    // drawn, in the order of the presents, during a later call or Flush. With one thread, at the
    // present.
    using PictureListener = std::function<void(int64_t tag, const SoftwareSurface&)>;
    void SetPictureListener(PictureListener listener) { pictureListener_ = std::move(listener); }
    void LookAtNextPresent(int64_t tag) {
        lookTag_ = tag;
        lookAtNext_ = true;
    }
    // Returns when every frame presented so far is drawn and its picture delivered.
    void Flush();

    void DrawPasses(std::span<const AdditivePass> passes) override;
    void DrawParticles(std::span<const ParticlePasses> particles) override;
    // Hands the finished picture to the listener, before the clear.
    void Present() override;
    // Only the rows drawn since the last clear (the others are 0 already). Where threads draw,
    // each frame's surface is cleared before its next frame instead.
    void Clear() override;

    // Sees the picture at the present, whether or not threads draw.
    void SetPresentListener(std::function<void(const SoftwareSurface&)> listener) {
        listener_ = std::move(listener);
    }
    // The picture since the last clear (where threads draw, the frames are drawn elsewhere and
    // this stays cleared).
    const SoftwareSurface& Surface() const { return surface_; }
    const TPictureCollectionItem& Sheet() const { return sheet_; }

  private:
    class PatternHost : public PatternSurfaceHost {
      public:
        explicit PatternHost(PixelFormat format) : format_(format) {}
        bool DrawingObjectsExist() const override { return true; }
        std::unique_ptr<LockableSurface> CreatePatternSurface(int32_t width, int32_t height,
                                                              bool systemMemory) override;

      private:
        PixelFormat format_;
    };

    SoftwareSurface surface_;
    PatternHost host_;
    TPictureCollectionItem sheet_;
    std::function<void(const SoftwareSurface&)> listener_;
    PictureListener pictureListener_;
    int64_t lookTag_ = 0;
    bool lookAtNext_ = false;
    std::unique_ptr<FrameDrawing> frames_;
    bool threaded_ = false; // the frame being made goes to frames_
    ThreadsOrCaller choice_;
    int32_t drawnTop_ = INT32_MAX; // rows that may hold anything but 0
    int32_t drawnBottom_ = 0;

    void NoteDrawn(const TRect& rect);
};
