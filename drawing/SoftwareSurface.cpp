// SoftwareSurface: a drawing surface in memory, in any of the pixel formats.

#include "drawing/SoftwareSurface.h"

#include "drawing/BlendKernels.h"

#include <algorithm>

namespace {

// Keeps one zeroed block of pixel memory and a view describing its layout. The constructor derives
// the row pitch from the format's pixel size, allocates the block and builds the view over it;
// filling and locking then work through that same view. A lock hands out a copy of the view and
// sets a flag.
int32_t BitsPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::Xrgb8888:
        return 32;
    case PixelFormat::Rgb888:
        return 24;
    case PixelFormat::Rgb565:
    case PixelFormat::Rgb555:
        return 16;
    case PixelFormat::Pal8:
        break;
    }
    return 8;
}

} // namespace

SurfaceView MakeFormatView(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                           PixelFormat format) {
    switch (format) {
    case PixelFormat::Xrgb8888:
    case PixelFormat::Rgb888:
        // Both formats share the masks, so only the bit count tells 4-byte from 3-byte pixels.
        return MakeDirectView(pixels, width, height, pitch, BitsPerPixel(format), Rgb888Masks[0],
                              Rgb888Masks[1], Rgb888Masks[2]);
    case PixelFormat::Rgb565:
        return MakeDirectView(pixels, width, height, pitch, 16, Rgb565Masks[0], Rgb565Masks[1],
                              Rgb565Masks[2]);
    case PixelFormat::Rgb555:
        return MakeDirectView(pixels, width, height, pitch, 16, Rgb555Masks[0], Rgb555Masks[1],
                              Rgb555Masks[2]);
    case PixelFormat::Pal8:
        break;
    }
    return MakePaletteView(pixels, width, height, pitch);
}

SoftwareSurface::SoftwareSurface(int32_t width, int32_t height, PixelFormat format)
    : format_(format) {
    // A negative size would turn into a huge count in the size_t cast below.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Room for a kernel's whole vector from any pixel of a row (blend_kernels::PaddedWidth).
    const int32_t bytes = BitsPerPixel(format) / 8;
    // Width 6 in Rgb888: (6 + 7) * 3 = 39 bytes, rounded up to a pitch of 40.
    const int32_t pitch = ((width + blend_kernels::VectorPixels - 1) * bytes + 3) & ~3;
    pixels_.assign(static_cast<size_t>(pitch) * height, 0);
    // The view points into pixels_, so the vector must not be resized afterwards.
    view_ = MakeFormatView(pixels_.data(), width, height, pitch, format);
}

void SoftwareSurface::Fill(uint32_t pixel) {
    for (int32_t y = 0; y < view_.Height; ++y) {
        // Stops at Width, leaving the row padding untouched.
        for (int32_t x = 0; x < view_.Width; ++x) {
            WritePixel(view_, x, y, pixel);
        }
    }
}

bool SoftwareSurface::Lock(SurfaceView& view) {
    // A refused lock changes neither the caller's view nor locked_.
    if (lockRefused_) {
        return false;
    }
    locked_ = true;
    view = view_;
    return true;
}

void SoftwareSurface::Unlock() {
    // A flag, not a count: one Unlock ends any number of Locks.
    locked_ = false;
}

const uint32_t* SoftwareSurface::Palette() const {
    return format_ == PixelFormat::Pal8 ? palette_.data() : nullptr;
}
