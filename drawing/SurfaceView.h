#pragma once

// SurfaceView and ChannelFormat: what the kernels know of a surface's pixels.

#include <cstdint>

// One colour channel of a direct-colour pixel, described by its mask.
struct ChannelFormat {
    uint32_t Mask = 0;
    uint32_t Length = 0;     // bits set in Mask
    uint32_t ShiftRight = 0; // max(0, low bit + Length - 8)
    uint32_t ShiftLeft = 0;  // max(0, 8 - low bit - Length)

    // The channel as an 8-bit value: its top bit on bit 7, no bit replication (31 in 5 bits
    // gives 248).
    uint32_t Expand(uint32_t pixel) const { return ((pixel & Mask) >> ShiftRight) << ShiftLeft; }
    // An 8-bit value placed in the channel, low bits dropped.
    uint32_t Contract(uint32_t value) const { return ((value >> ShiftLeft) << ShiftRight) & Mask; }
};

ChannelFormat MakeChannelFormat(uint32_t mask);

enum class SurfaceKind : uint8_t { Palette = 0, Direct = 1 };

// The direct-colour layouts the blend has kernels for, worked out once where a view is made, so
// that a draw does not work it out again from the masks.
enum class PixelLayout : uint8_t { Other, Xrgb8888, Rgb888, Rgb565, Rgb555 };

// A surface's pixel memory while the caller holds direct access to it.
struct SurfaceView {
    SurfaceKind Kind = SurfaceKind::Direct;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;      // 8, 16, 24 or 32
    uint8_t* Pixels = nullptr; // first byte of the top row
    int32_t Pitch = 0;         // bytes from one row to the next, may be negative
    ChannelFormat Red;         // direct colour only
    ChannelFormat Green;
    ChannelFormat Blue;
    PixelLayout Layout = PixelLayout::Other; // set by MakeDirectView
};

// The layout of a direct-colour pixel with these channel masks.
PixelLayout ClassifyLayout(int32_t bitCount, uint32_t redMask, uint32_t greenMask,
                           uint32_t blueMask);
// A direct-colour view from a bit count and three channel masks (any alpha mask is left out).
SurfaceView MakeDirectView(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                           int32_t bitCount, uint32_t redMask, uint32_t greenMask,
                           uint32_t blueMask);
// An 8-bit palette-indexed view.
SurfaceView MakePaletteView(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch);

// The common layouts.
inline constexpr uint32_t Rgb565Masks[3] = {0xF800, 0x07E0, 0x001F};
inline constexpr uint32_t Rgb555Masks[3] = {0x7C00, 0x03E0, 0x001F};
inline constexpr uint32_t Rgb888Masks[3] = {0xFF0000, 0x00FF00, 0x0000FF}; // 24 and 32 bits

// Raw pixel access by BitCount (24-bit pixels are three bytes, low byte first). No bounds check.
inline uint8_t* PixelAddress(const SurfaceView& view, int32_t x, int32_t y) {
    return view.Pixels + static_cast<intptr_t>(y) * view.Pitch +
           static_cast<intptr_t>(x) * (view.BitCount / 8);
}
uint32_t ReadPixel(const SurfaceView& view, int32_t x, int32_t y);
void WritePixel(const SurfaceView& view, int32_t x, int32_t y, uint32_t pixel);

// 0x00RRGGBB of a direct-colour pixel, each channel expanded to 8 bits.
uint32_t PixelToRgb(const SurfaceView& view, uint32_t pixel);
// A direct-colour pixel from 0x00RRGGBB, each channel contracted (top bits kept).
uint32_t RgbToPixel(const SurfaceView& view, uint32_t rgb);
