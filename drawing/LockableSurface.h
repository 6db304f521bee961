#pragma once

// LockableSurface: a surface whose pixels can be locked for direct access.

#include "drawing/SurfaceView.h"

#include <cstdint>

// A surface whose pixels can be reached directly for a while: the drawing surface and the pattern
// surfaces, over DirectDraw or in software.
class LockableSurface {
  public:
    virtual ~LockableSurface() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Direct access to the whole surface, waiting while it is busy; false when refused (a lost
    // surface, for instance). Every successful Lock is followed by one Unlock.
    virtual bool Lock(SurfaceView& view) = 0;
    virtual void Unlock() = 0;
    // The colour key for source copies, as a raw pixel value of the surface's format.
    virtual uint32_t ColorKey() const = 0;
    virtual void SetColorKey(uint32_t key) = 0;
    // 256 entries 0x00RRGGBB when the surface is palette-indexed, otherwise null.
    virtual const uint32_t* Palette() const = 0;
};
