// A frame's surface as RGB bytes and as a PNG.

#include "tools/render/outputs/FrameImage.h"

#include "tools/common/Png.h"

// Walks the surface row by row into tightly packed RGB triples, resizing the caller's buffer to
// fit, and the PNG is encoded from those same bytes.
void SurfaceToRgb(const SoftwareSurface& surface, std::vector<uint8_t>& rgb) {
    const SurfaceView& view = surface.View();
    const uint32_t* palette = surface.Palette();
    rgb.resize(static_cast<size_t>(view.Width) * view.Height * 3);
    uint8_t* out = rgb.data();
    for (int32_t y = 0; y < view.Height; ++y) {
        for (int32_t x = 0; x < view.Width; ++x) {
            const uint32_t pixel = ReadPixel(view, x, y);
            // Both branches give red in bits 16 to 23: 0x123456 goes out as 0x12, 0x34, 0x56. The
            // mask keeps the index within 0 to 255.
            const uint32_t color =
                palette != nullptr ? palette[pixel & 0xFF] : PixelToRgb(view, pixel);
            *out++ = static_cast<uint8_t>(color >> 16);
            *out++ = static_cast<uint8_t>(color >> 8);
            *out++ = static_cast<uint8_t>(color);
        }
    }
}

// On return `rgb` still holds the unencoded picture.
std::vector<uint8_t> SurfaceToPng(const SoftwareSurface& surface, std::vector<uint8_t>& rgb) {
    SurfaceToRgb(surface, rgb);
    return EncodePng(surface.Width(), surface.Height(), rgb.data());
}
