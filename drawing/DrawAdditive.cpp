// DrawAdditive: the blend chosen for a destination and the locking of both surfaces around it.

#include "drawing/DrawAdditive.h"

#include "drawing/BlendSampling.h"

#include <algorithm>

// Turns draw requests into blends at three levels: two locked views, two surfaces locked around
// the draw, and a batch of passes. The blend follows from the destination kind and Alpha: onto
// direct colour, 254 scales the source by 254/256 while 255 adds it in full. The batch prepares
// the scaled blocks once, before any is looked up, then takes its passes in order. A small
// rectangle with a block goes to a kernel, together with following passes on the same rectangle
// where a stacking kernel exists. The rest go through BlendRect.
Blend ChooseBlend(const SurfaceView& dest, int32_t alpha) {
    if (dest.Kind == SurfaceKind::Palette) {
        return BlendCopy;
    }
    return alpha < 255 ? BlendScaledAdd : BlendAdd;
}

namespace {

// Looks only at whole surfaces and Alpha; the rectangles are checked later, by BlendRect or by the
// batch's own clipping.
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
    // The null test must come first, as the sizes are read through `source`. Testing before
    // locking means a draw with no effect takes no lock.
    if (source == nullptr ||
        !Drawable(dest.Width(), dest.Height(), source->Width(), source->Height(), alpha)) {
        return;
    }
    // Refused access means a lost surface or the like: nothing is drawn and nothing is said.
    WithBothLocked(dest, *source, [&](const SurfaceView& destView, const SurfaceView& sourceView) {
        // Calls the overload for views, which repeats the guards on the sizes the locked views
        // report.
        DrawAdditive(destView, destRect, sourceRect, sourceView, transparent, source->ColorKey(),
                     alpha);
    });
}

namespace {

// Stacked passes share one offset, stride and clipped size, so all four edges must match.
bool SameRect(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

} // namespace

void DrawAdditivePasses(const SurfaceView& dest, const SurfaceView& source,
                        std::span<const TRect> patterns, ScaledPatterns& scaled,
                        std::span<const AdditivePass> passes, bool transparent, uint32_t colorKey) {
    using namespace blend_kernels;
    // The constant 1 satisfies the Alpha guard here; each pass's own Alpha is tested in `drawn`.
    if (!Drawable(dest.Width, dest.Height, source.Width, source.Height, 1)) {
        return;
    }
    const int32_t patternCount = static_cast<int32_t>(patterns.size());
    const RectKernel kernel =
        dest.Kind == SurfaceKind::Direct ? AddKernelFor(dest.Layout) : nullptr;
    const StackKernel stack = kernel != nullptr ? StackKernelFor(dest.Layout) : nullptr;
    // Blocks are looked up only when there is a kernel, so without one the cache is left alone.
    if (kernel != nullptr) {
        scaled.Prepare(patternCount, transparent, colorKey);
    }
    // The block of a pass, or null where the pass takes the general path.
    const auto blockOf = [&](const AdditivePass& pass, int64_t width, int64_t height) {
        return scaled.Find(pass.PatternIndex, static_cast<int32_t>(width),
                           static_cast<int32_t>(height), source, patterns[pass.PatternIndex]);
    };
    const auto drawn = [&](const AdditivePass& pass) {
        // The range test protects the indexing of `patterns` on both the block path and the
        // general path.
        return pass.Alpha > 0 && pass.PatternIndex >= 0 && pass.PatternIndex < patternCount;
    };
    // `next` moves in the body, because one turn may consume several passes.
    for (size_t next = 0; next < passes.size();) {
        const AdditivePass& pass = passes[next++];
        if (!drawn(pass)) {
            continue;
        }
        const TRect& rect = pass.DestRect;
        // 64-bit, so that extreme coordinates cannot overflow the subtraction.
        const int64_t width = int64_t{rect.Right} - rect.Left;
        const int64_t height = int64_t{rect.Bottom} - rect.Top;
        const uint32_t* block = nullptr;
        if (kernel != nullptr && width > 0 && width <= ScaledPatterns::MaxSide && height > 0 &&
            height <= ScaledPatterns::MaxSide) {
            block = blockOf(pass, width, height);
        }
        if (block == nullptr) {
            // Earlier passes have already been drawn by now, so falling back here keeps the order.
            BlendRect(dest, source, rect, patterns[pass.PatternIndex],
                      ChooseBlend(dest, pass.Alpha), pass.Alpha, transparent, colorKey);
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
        const intptr_t stride = ScaledPatterns::Stride(static_cast<int32_t>(width));
        // Skips the clipped rows and columns of the block: for a rectangle at (-3, -2) and a
        // stride of 16, the offset is 2 * 16 + 3 = 35.
        const intptr_t offset = (top - rect.Top) * stride + (left - rect.Left);
        uint8_t* const at = PixelAddress(dest, left, top);
        const uint32_t alpha = AddScale(ChooseBlend(dest, pass.Alpha), pass.Alpha);
        if (stack == nullptr) {
            kernel(at, dest.Pitch, block + offset, stride, right - left, bottom - top, alpha);
            continue;
        }
        // A particle's passes share their square: the ones that follow are added in the same
        // sweep over the destination.
        const uint32_t* sources[MaxStack] = {block + offset};
        uint32_t alphas[MaxStack] = {alpha};
        int32_t count = 1;
        // A pass that is not drawn ends the run. With Alphas 200, 0 and 100 on one square, the
        // first is drawn alone, the second is skipped and the third starts a new run.
        while (count < MaxStack && next < passes.size() && drawn(passes[next]) &&
               SameRect(passes[next].DestRect, rect)) {
            // Blocks gathered earlier are read only after this lookup, so they must stay valid
            // while further ones are found or made.
            const uint32_t* following = blockOf(passes[next], width, height);
            if (following == nullptr) {
                // `next` has not moved, so the outer loop takes this pass again once the stack has
                // been drawn.
                break;
            }
            sources[count] = following + offset;
            alphas[count] = AddScale(ChooseBlend(dest, passes[next].Alpha), passes[next].Alpha);
            ++count;
            ++next;
        }
        // Whole vectors where the rectangle's columns lie inside the surface and its rows have
        // room for the blocks' padding.
        const int32_t bytes = dest.BitCount / 8;
        // The padding may extend beyond the rectangle but not beyond the row's bytes: Left = 100,
        // a stride of 40 and 4 bytes per pixel need a pitch of at least 560.
        const bool padded = rect.Left >= 0 && rect.Right <= dest.Width &&
                            (rect.Left + stride) * bytes <= dest.Pitch;
        stack(at, dest.Pitch, sources, alphas, count, stride, right - left, bottom - top, padded);
    }
}
