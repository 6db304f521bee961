// SurfaceView: channel formats from masks, and reading and writing single pixels of any size.

#include "drawing/SurfaceView.h"

#include <bit>

// Turns surface memory and colour masks into views, and converts single pixels between raw values
// and 0x00RRGGBB. A view borrows the pixel memory, so it is good only while that memory stays
// accessible. MakeDirectView derives the shifts and the layout from the masks once, and the colour
// conversions then rely on them. Raw reads and writes need only the address, pitch and bit count,
// so they serve palette indices as well.
ChannelFormat MakeChannelFormat(uint32_t mask) {
    ChannelFormat format;
    format.Mask = mask;
    format.Length = static_cast<uint32_t>(std::popcount(mask));
    // An empty mask has no lowest bit (countr_zero would give 32), so 0 stands in; both
    // conversions then give 0 through the mask.
    const int32_t low = mask == 0 ? 0 : std::countr_zero(mask);
    const int32_t top = low + static_cast<int32_t>(format.Length);
    // The bit count is used as the channel's width, so the mask must be one unbroken run. Green
    // 0x07E0 has low 5 and Length 6: top is 11 and ShiftRight 3. Blue 0x001F has top 5 and
    // ShiftLeft 3. At most one shift is non-zero.
    format.ShiftRight = top > 8 ? static_cast<uint32_t>(top - 8) : 0;
    format.ShiftLeft = top < 8 ? static_cast<uint32_t>(8 - top) : 0;
    return format;
}

namespace {

bool HasMasks(uint32_t red, uint32_t green, uint32_t blue, const uint32_t (&masks)[3]) {
    return red == masks[0] && green == masks[1] && blue == masks[2];
}

} // namespace

// The masks must match exactly and in order; a 32-bit surface with red and blue swapped is Other.
// The bit count is needed too, as 24 and 32 bits share the same masks.
PixelLayout ClassifyLayout(int32_t bitCount, uint32_t redMask, uint32_t greenMask,
                           uint32_t blueMask) {
    switch (bitCount) {
    case 32:
        return HasMasks(redMask, greenMask, blueMask, Rgb888Masks) ? PixelLayout::Xrgb8888
                                                                   : PixelLayout::Other;
    case 24:
        return HasMasks(redMask, greenMask, blueMask, Rgb888Masks) ? PixelLayout::Rgb888
                                                                   : PixelLayout::Other;
    case 16:
        return HasMasks(redMask, greenMask, blueMask, Rgb565Masks)   ? PixelLayout::Rgb565
               : HasMasks(redMask, greenMask, blueMask, Rgb555Masks) ? PixelLayout::Rgb555
                                                                     : PixelLayout::Other;
    default:
        return PixelLayout::Other;
    }
}

SurfaceView MakeDirectView(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                           int32_t bitCount, uint32_t redMask, uint32_t greenMask,
                           uint32_t blueMask) {
    SurfaceView view;
    view.Kind = SurfaceKind::Direct;
    view.Width = width;
    view.Height = height;
    view.BitCount = bitCount;
    view.Pixels = pixels;
    view.Pitch = pitch;
    view.Red = MakeChannelFormat(redMask);
    view.Green = MakeChannelFormat(greenMask);
    view.Blue = MakeChannelFormat(blueMask);
    view.Layout = ClassifyLayout(bitCount, redMask, greenMask, blueMask);
    return view;
}

// The channel masks stay 0 and Layout stays Other, so PixelToRgb on this view gives 0; a palette
// index has to be looked up elsewhere.
SurfaceView MakePaletteView(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    SurfaceView view;
    view.Kind = SurfaceKind::Palette;
    view.Width = width;
    view.Height = height;
    view.BitCount = 8;
    view.Pixels = pixels;
    view.Pitch = pitch;
    return view;
}

uint32_t ReadPixel(const SurfaceView& view, int32_t x, int32_t y) {
    const uint8_t* p = PixelAddress(view, x, y);
    switch (view.BitCount) {
    case 8:
        return p[0];
    case 16:
        return p[0] | (uint32_t{p[1]} << 8);
    case 24:
        return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    // Any bit count not listed above is read as four bytes.
    default:
        return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    }
}

// Writes low byte first, the order ReadPixel expects: 0x123456 in 24 bits becomes 56 34 12. Only
// the pixel's own bytes are touched, so a 24-bit write leaves its neighbour alone.
void WritePixel(const SurfaceView& view, int32_t x, int32_t y, uint32_t pixel) {
    uint8_t* p = PixelAddress(view, x, y);
    const int32_t bytes = view.BitCount / 8;
    for (int32_t i = 0; i < bytes; ++i) {
        p[i] = static_cast<uint8_t>(pixel >> (8 * i));
    }
}

uint32_t PixelToRgb(const SurfaceView& view, uint32_t pixel) {
    return (view.Red.Expand(pixel) << 16) | (view.Green.Expand(pixel) << 8) |
           view.Blue.Expand(pixel);
}

// In 565, 0xFF8040 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08, which PixelToRgb turns back into
// 0xF88040: the dropped low bits return as zeros.
uint32_t RgbToPixel(const SurfaceView& view, uint32_t rgb) {
    return view.Red.Contract((rgb >> 16) & 0xFF) | view.Green.Contract((rgb >> 8) & 0xFF) |
           view.Blue.Contract(rgb & 0xFF);
}
