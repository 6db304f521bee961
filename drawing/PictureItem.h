#pragma once

// TPictureCollectionItem: the sprite sheet's picture, its patterns and their surfaces.

#include "drawing/AdditivePass.h"
#include "drawing/DrawParticles.h"
#include "drawing/LockableSurface.h"
#include "drawing/Picture.h"
#include "drawing/ScaledPatterns.h"
#include "drawing/SurfaceView.h"
#include "drawing/TRect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when a pattern surface cannot be created even in system memory ("Surface cannot be
// made").
class EDirectDrawSurfaceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a picture item needs of the drawing control it is linked to.
class PatternSurfaceHost {
  public:
    virtual ~PatternSurfaceHost() = default;
    virtual bool DrawingObjectsExist() const = 0;
    // An off-screen surface of the drawing surface's pixel format; null when refused.
    virtual std::unique_ptr<LockableSurface> CreatePatternSurface(int32_t width, int32_t height,
                                                                  bool systemMemory) = 0;
};

struct TPictureCollectionItemPattern {
    TRect Rect;               // within the picture and within Surface
    LockableSurface* Surface; // owned by the item
};

// Writes the picture's rectangle into a view, its top left at (0, 0): direct colour keeps each
// channel's top bits; a palette-indexed view takes the nearest entry of `palette` (256 entries
// 0x00RRGGBB, lowest index on ties). Pixels outside the view are skipped.
void ConvertPicture(const Picture& picture, const TRect& rect, const SurfaceView& view,
                    const uint32_t* palette);
// A colour 0x00RRGGBB as a pixel value of the view's format (for palettes, the nearest entry).
uint32_t ColorToPixel(const SurfaceView& view, const uint32_t* palette, uint32_t rgb);

// A picture cut into patterns, each on a pattern surface in the drawing surface's format.
class TPictureCollectionItem {
  public:
    std::string Name;
    Picture Bitmap;
    int32_t PatternWidth = 0; // 0: the picture's width
    int32_t PatternHeight = 0;
    int32_t SkipWidth = 0;
    int32_t SkipHeight = 0;
    bool SystemMemory = false;
    bool Transparent = true;
    uint32_t TransparentColor = 0; // 0x00RRGGBB; 0 is black

    TPictureCollectionItem() = default;
    ~TPictureCollectionItem();
    TPictureCollectionItem(const TPictureCollectionItem&) = delete;
    TPictureCollectionItem& operator=(const TPictureCollectionItem&) = delete;

    bool Initialized() const { return initialized_; }
    int32_t PatternCount() const { return static_cast<int32_t>(patterns_.size()); }
    const TPictureCollectionItemPattern& Pattern(int32_t index) const { return patterns_[index]; }
    int32_t SurfaceCount() const { return static_cast<int32_t>(surfaces_.size()); }

    // The drawing control's events.
    void DrawingObjectsCreated(PatternSurfaceHost& host);
    void DrawingSurfacesRestored(PatternSurfaceHost& host) { Restore(host); }
    void DrawingObjectsReleasing();

    // Builds the patterns anew; throws EDirectDrawSurfaceError when a surface is refused.
    void Restore(PatternSurfaceHost& host);

    // Passes in order, each drawn exactly as DrawAdditive draws it on its own: the surfaces are
    // locked once for the whole batch, and the patterns come pre-scaled from blocks the item
    // keeps (made at first use, dropped with the patterns). Nothing when uninitialised, or when
    // either surface refuses access.
    void DrawPasses(LockableSurface& dest, std::span<const AdditivePass> passes);

    // Particles in order, each pixel exactly as DrawPasses draws their kept passes, with a
    // particle's blocks found once and its passes added in one sweep.
    void DrawParticles(LockableSurface& dest, std::span<const ParticlePasses> particles);

    // What DrawParticleRows needs to draw these patterns from several threads, with every square
    // block made beforehand. It stays valid while the patterns do (until Restore or
    // DrawingObjectsReleasing) and the pattern surface keeps its pixels where they are (as a
    // software surface does). False when uninitialised or when the surface refuses access.
    bool ShareForRows(ParticleRowSource& out);

    // One pattern into `destRect` of `dest`; nothing when uninitialised or for a pattern index
    // that does not exist.
    void DrawAdditive(LockableSurface& dest, const TRect& destRect, int32_t patternIndex,
                      int32_t alpha) {
        const AdditivePass pass{destRect, patternIndex, alpha};
        DrawPasses(dest, std::span<const AdditivePass>(&pass, 1));
    }

  private:
    void Finalize();
    LockableSurface* MakePatternSurface(PatternSurfaceHost& host, const TRect& rect);
    void AddPattern(const TRect& rect, LockableSurface* surface);

    bool initialized_ = false;
    std::vector<TPictureCollectionItemPattern> patterns_;
    std::vector<TRect> patternRects_; // the patterns' Rect, side by side for the batch draw
    std::vector<std::unique_ptr<LockableSurface>> surfaces_;
    ScaledPatterns scaled_;
};

// Sets up `item` as the sprite sheet's "Particle": the generated picture, 20 by 20 patterns,
// system memory, transparent, black as the colour key.
void SetUpParticleItem(TPictureCollectionItem& item);
