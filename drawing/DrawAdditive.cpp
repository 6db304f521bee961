#include "drawing/DrawAdditive.h"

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
    SurfaceView destView;
    if (!dest.Lock(destView)) {
        return;
    }
    SurfaceView sourceView;
    if (!source->Lock(sourceView)) {
        dest.Unlock();
        return;
    }
    // Unlocks also if the blend is cut short by an exception.
    struct Unlocker {
        LockableSurface& Dest;
        LockableSurface& Source;
        ~Unlocker() {
            Source.Unlock();
            Dest.Unlock();
        }
    } unlocker{dest, *source};
    DrawAdditive(destView, destRect, sourceRect, sourceView, transparent, source->ColorKey(),
                 alpha);
}
