#pragma once

// SoftwareCanvas: the fountain's canvas over a software surface, and its palette.

#include "drawing/PictureItem.h"
#include "drawing/SoftwareSurface.h"
#include "fountain/FountainCanvas.h"

#include <array>
#include <cstdint>
#include <functional>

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

    void DrawPasses(std::span<const AdditivePass> passes) override;
    // Hands the finished picture to the listener, before the clear.
    void Present() override;
    void Clear() override;

    void SetPresentListener(std::function<void(const SoftwareSurface&)> listener) {
        listener_ = std::move(listener);
    }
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
};
