#pragma once

#include "drawing/SurfaceView.h"
#include "drawing/TRect.h"

#include <cstdint>

enum Blend : uint8_t {
    BlendCopy,      // the source pixel (a palette index) replaces the destination's
    BlendAdd,       // per channel min(255, s + d)
    BlendScaledAdd, // per channel min(255, d + ((s * Alpha) >> 8))
};

// Draws SourceRect of Source scaled into DestRect of Dest (nearest pixel, 16.16 steps, clipped to
// Dest). BlendScaledAdd takes Alpha clamped to 0..256 (256 adds in full). Pixels of Source equal to
// ColorKey are skipped when ColorKeyEnabled (low 24 bits only for 32-bit sources). Silently does
// nothing for any rectangle it cannot draw. The fast version; identical in every written byte to
// BlendRectReference.
//
// The fast version keeps a bounded cache of source rectangles pre-scaled to destination sizes,
// keyed by the source's address and format: whoever changes or frees the pixels of a surface that
// was drawn from must call InvalidateBlendCache() first. Not thread-safe: one drawing thread.
void BlendRect(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
               const TRect& sourceRect, Blend blend, int32_t alpha, bool colorKeyEnabled,
               uint32_t colorKey);

// The plain per-pixel implementation that the fast kernels must match.
void BlendRectReference(const SurfaceView& dest, const SurfaceView& source, const TRect& destRect,
                        const TRect& sourceRect, Blend blend, int32_t alpha, bool colorKeyEnabled,
                        uint32_t colorKey);

// Drops every pre-scaled source rectangle.
void InvalidateBlendCache();

// Which kernels BlendRect uses. The default is the best the processor offers.
enum class BlendKernelLevel : uint8_t { Reference, Sse2, Avx2 };
// The best level this processor (and operating system) can run.
BlendKernelLevel SupportedBlendKernelLevel();
// Forces a level (clamped to the supported one); returns the level now in use.
BlendKernelLevel SetBlendKernelLevel(BlendKernelLevel level);
BlendKernelLevel CurrentBlendKernelLevel();
