// SoftwareCanvas: the fountain's canvas over a software surface and the sprite sheet.

#include "offscreen/SoftwareCanvas.h"

#include <cstring>

const std::array<uint32_t, 256>& RenderPalette() {
    static const std::array<uint32_t, 256> palette = [] {
        std::array<uint32_t, 256> entries{};
        size_t next = 0;
        for (uint32_t r = 0; r < 6; ++r) {
            for (uint32_t g = 0; g < 6; ++g) {
                for (uint32_t b = 0; b < 6; ++b) {
                    entries[next++] = (r * 51) << 16 | (g * 51) << 8 | b * 51;
                }
            }
        }
        for (uint32_t k = 1; next < entries.size(); ++k) {
            const uint32_t grey = (255 * k * 2 + 41) / 82; // round(255 k / 41)
            entries[next++] = grey << 16 | grey << 8 | grey;
        }
        return entries;
    }();
    return palette;
}

std::unique_ptr<LockableSurface>
SoftwareCanvas::PatternHost::CreatePatternSurface(int32_t width, int32_t height, bool) {
    auto surface = std::make_unique<SoftwareSurface>(width, height, format_);
    if (format_ == PixelFormat::Pal8) {
        surface->SetPalette(RenderPalette());
    }
    return surface;
}

SoftwareCanvas::SoftwareCanvas(PixelFormat format)
    : surface_(CanvasWidth, CanvasHeight, format), host_(format) {
    if (format == PixelFormat::Pal8) {
        surface_.SetPalette(RenderPalette());
    }
    // What the drawing control reports once its drawing surface exists.
    SetUpParticleItem(sheet_);
    sheet_.DrawingObjectsCreated(host_);
    sheet_.DrawingSurfacesRestored(host_);
}

void SoftwareCanvas::DrawPasses(std::span<const AdditivePass> passes) {
    sheet_.DrawPasses(surface_, passes);
}

void SoftwareCanvas::Present() {
    if (listener_) {
        listener_(surface_);
    }
}

// Raw value 0 is all bits clear in every format; row by row, as SoftwareSurface::Fill(0) would,
// but without a call per pixel.
void SoftwareCanvas::Clear() {
    const SurfaceView& view = surface_.View();
    const size_t rowBytes = static_cast<size_t>(view.Width) * (view.BitCount / 8);
    for (int32_t y = 0; y < view.Height; ++y) {
        std::memset(PixelAddress(view, 0, y), 0, rowBytes);
    }
}
