#pragma once

#include "drawing/BlendRect.h"
#include "drawing/LockableSurface.h"
#include "drawing/SurfaceView.h"
#include "drawing/TRect.h"

#include <cstdint>

// A palette-indexed destination copies; a direct-colour one adds, in full from Alpha 255 up.
Blend ChooseBlend(const SurfaceView& dest, int32_t alpha);

// The draw on two views that are already locked: the size and Alpha guards, the blend choice,
// the colour key (on when `transparent`) and BlendRect.
void DrawAdditive(const SurfaceView& dest, const TRect& destRect, const TRect& sourceRect,
                  const SurfaceView& source, bool transparent, uint32_t colorKey, int32_t alpha);

// The whole surface-level draw: guards, locking the destination then the source (giving up what
// was obtained when either is refused), the draw above with the source's colour key, unlocking
// the source then the destination. `source` may be null. Every failure is silent.
void DrawAdditive(LockableSurface& dest, const TRect& destRect, const TRect& sourceRect,
                  LockableSurface* source, bool transparent, int32_t alpha);
