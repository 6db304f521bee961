#pragma once

// DrawAdditive: one pattern drawn additively from a source surface into a destination.

#include "drawing/AdditivePass.h"
#include "drawing/BlendRect.h"
#include "drawing/LockableSurface.h"
#include "drawing/ScaledPatterns.h"
#include "drawing/SurfaceView.h"
#include "drawing/TRect.h"

#include <cstdint>
#include <span>

// A palette-indexed destination copies; a direct-colour one adds, in full from Alpha 255 up.
Blend ChooseBlend(const SurfaceView& dest, int32_t alpha);

// The draw on two views that are already locked: the size and Alpha guards, the blend choice,
// the colour key (on when `transparent`) and BlendRect.
void DrawAdditive(const SurfaceView& dest, const TRect& destRect, const TRect& sourceRect,
                  const SurfaceView& source, bool transparent, uint32_t colorKey, int32_t alpha);

// Locks the destination then the source, runs `draw(destView, sourceView)`, and unlocks the
// source then the destination, also when `draw` throws. When either lock is refused (a lost
// surface, for instance), gives up what was obtained and draws nothing. Returns whether it drew.
template <class Draw>
bool WithBothLocked(LockableSurface& dest, LockableSurface& source, Draw&& draw) {
    SurfaceView destView;
    if (!dest.Lock(destView)) {
        return false;
    }
    SurfaceView sourceView;
    if (!source.Lock(sourceView)) {
        dest.Unlock();
        return false;
    }
    struct Unlocker {
        LockableSurface& Dest;
        LockableSurface& Source;
        ~Unlocker() {
            Source.Unlock();
            Dest.Unlock();
        }
    } unlocker{dest, source};
    draw(static_cast<const SurfaceView&>(destView), static_cast<const SurfaceView&>(sourceView));
    return true;
}

// The whole surface-level draw: guards, locking the destination then the source (giving up what
// was obtained when either is refused), the draw above with the source's colour key, unlocking
// the source then the destination. `source` may be null. Every failure is silent.
void DrawAdditive(LockableSurface& dest, const TRect& destRect, const TRect& sourceRect,
                  LockableSurface* source, bool transparent, int32_t alpha);

// Many passes from the patterns `patterns` (rectangles of `source`) onto `dest`, both locked, in
// order: each exactly as DrawAdditive above with that pass's rectangle, pattern and Alpha; a pass
// naming no pattern is skipped. The destination's layout and the kernel are taken once for the
// batch, and squares up to ScaledPatterns::MaxSide come from the blocks of `scaled`, made as
// needed.
void DrawAdditivePasses(const SurfaceView& dest, const SurfaceView& source,
                        std::span<const TRect> patterns, ScaledPatterns& scaled,
                        std::span<const AdditivePass> passes, bool transparent, uint32_t colorKey);
