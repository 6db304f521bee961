#pragma once

// Internal to the blend: the kernel choice and the source sampling that feed the kernels.

#include "drawing/BlendKernels.h"
#include "drawing/SurfaceView.h"
#include "drawing/TRect.h"

#include <cstdint>

namespace blend_kernels {

// The kernel for a destination layout at the level in use; null where only the reference draws.
RectKernel AddKernelFor(PixelLayout layout);
// The stacking kernel for a destination layout at the level in use; null where there is none (the
// passes then go one by one through AddKernelFor's).
StackKernel StackKernelFor(PixelLayout layout);
// Its kernels by count (MaxStack of them), or null where there is no stacking kernel.
const RowsKernel* RowsKernelsFor(PixelLayout layout);
// The particle kernel for a destination layout at the level in use, or null.
ParticlesKernel ParticlesKernelFor(PixelLayout layout);

// A source pixel as the kernels want it.
struct SourceSampler {
    const SurfaceView& Source;
    bool KeyEnabled;
    uint32_t KeyMask;
    uint32_t Key;

    SourceSampler(const SurfaceView& source, bool keyEnabled, uint32_t key)
        : Source(source), KeyEnabled(keyEnabled),
          KeyMask(source.BitCount == 32 ? 0xFFFFFFu : 0xFFFFFFFFu), Key(key & KeyMask) {}

    uint32_t At(int32_t x, int32_t y) const {
        const uint32_t raw = ReadPixel(Source, x, y);
        if (KeyEnabled && (raw & KeyMask) == Key) {
            return KeptPixel;
        }
        return PixelToRgb(Source, raw);
    }
};

// Whether `sourceRect` lies within the source, as every blend requires.
inline bool SourceRectInside(const SurfaceView& source, const TRect& sourceRect) {
    return sourceRect.Left >= 0 && sourceRect.Left < sourceRect.Right &&
           sourceRect.Right <= source.Width && sourceRect.Top >= 0 &&
           sourceRect.Top < sourceRect.Bottom && sourceRect.Bottom <= source.Height;
}

} // namespace blend_kernels
