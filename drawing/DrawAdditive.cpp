#include "drawing/DrawAdditive.h"

#include "drawing/BlendKernels.h"

#include <algorithm>

Blend ChooseBlend(const SurfaceView& dest, int32_t alpha) {
    if (dest.Kind == SurfaceKind::Palette) {
        return BlendCopy;
    }
    return alpha < 255 ? BlendScaledAdd : BlendAdd;
}

namespace {

bool Drawable(int32_t destWidth, int32_t destHeight, int32_t sourceWidth, int32_t sourceHeight,
              int32_t alpha) {
    return destWidth != 0 && destHeight != 0 && sourceWidth != 0 && sourceHeight != 0 && alpha > 0;
}

} // namespace

void DrawAdditive(const SurfaceView& dest, const TRect& destRect, const TRect& sourceRect,
                  const SurfaceView& source, bool transparent, uint32_t colorKey, int32_t alpha) {
    if (!Drawable(dest.Width, dest.Height, source.Width, source.Height, alpha)) {
        return;
    }
    BlendRect(dest, source, destRect, sourceRect, ChooseBlend(dest, alpha), alpha, transparent,
              colorKey);
}

void DrawAdditive(LockableSurface& dest, const TRect& destRect, const TRect& sourceRect,
                  LockableSurface* source, bool transparent, int32_t alpha) {
    if (source == nullptr ||
        !Drawable(dest.Width(), dest.Height(), source->Width(), source->Height(), alpha)) {
        return;
    }
    // Refused access means a lost surface or the like: nothing is drawn and nothing is said.
    WithBothLocked(dest, *source, [&](const SurfaceView& destView, const SurfaceView& sourceView) {
        DrawAdditive(destView, destRect, sourceRect, sourceView, transparent, source->ColorKey(),
                     alpha);
    });
}

void DrawAdditivePasses(const SurfaceView& dest, const SurfaceView& source,
                        std::span<const TRect> patterns, ScaledPatterns& scaled,
                        std::span<const AdditivePass> passes, bool transparent, uint32_t colorKey) {
    if (!Drawable(dest.Width, dest.Height, source.Width, source.Height, 1)) {
        return;
    }
    const int32_t patternCount = static_cast<int32_t>(patterns.size());
    const blend_kernels::RectKernel kernel =
        dest.Kind == SurfaceKind::Direct ? blend_kernels::AddKernelFor(dest.Layout) : nullptr;
    if (kernel != nullptr) {
        scaled.Prepare(patternCount, transparent, colorKey);
    }
    for (const AdditivePass& pass : passes) {
        if (pass.Alpha <= 0 || pass.PatternIndex < 0 || pass.PatternIndex >= patternCount) {
            continue;
        }
        const TRect& rect = pass.DestRect;
        const TRect& sourceRect = patterns[pass.PatternIndex];
        const int64_t width = int64_t{rect.Right} - rect.Left;
        const int64_t height = int64_t{rect.Bottom} - rect.Top;
        const uint32_t* block = nullptr;
        if (kernel != nullptr && width > 0 && width <= ScaledPatterns::MaxSide && height > 0 &&
            height <= ScaledPatterns::MaxSide) {
            block = scaled.Find(pass.PatternIndex, static_cast<int32_t>(width),
                                static_cast<int32_t>(height), source, sourceRect);
        }
        if (block == nullptr) {
            BlendRect(dest, source, rect, sourceRect, ChooseBlend(dest, pass.Alpha), pass.Alpha,
                      transparent, colorKey);
            continue;
        }
        // The clipped part of the square, and where it starts in the block.
        const int32_t left = std::max(rect.Left, 0);
        const int32_t top = std::max(rect.Top, 0);
        const int32_t right = std::min(rect.Right, dest.Width);
        const int32_t bottom = std::min(rect.Bottom, dest.Height);
        if (right <= left || bottom <= top) {
            continue;
        }
        kernel(PixelAddress(dest, left, top), dest.Pitch,
               block + (top - rect.Top) * width + (left - rect.Left), width, right - left,
               bottom - top, AddScale(ChooseBlend(dest, pass.Alpha), pass.Alpha));
    }
}
