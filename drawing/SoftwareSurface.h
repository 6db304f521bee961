#pragma once

// SoftwareSurface and PixelFormat: a drawing surface in memory.

#include "drawing/LockableSurface.h"
#include "drawing/SurfaceView.h"

#include <array>
#include <cstdint>
#include <vector>

enum class PixelFormat : uint8_t { Xrgb8888, Rgb888, Rgb565, Rgb555, Pal8 };

// A surface whose pixels we own, in one of the supported formats. Rows are padded to 4 bytes
// after room for seven pixels more, so that a kernel's whole vector from any pixel of a row ends in
// that row (the padding holds what the kernels write back unchanged, and is never shown).
class SoftwareSurface : public LockableSurface {
  public:
    SoftwareSurface(int32_t width, int32_t height, PixelFormat format);
    // Forgets any pre-scaled copies of these pixels.
    ~SoftwareSurface() override = default;
    SoftwareSurface(const SoftwareSurface&) = delete;
    SoftwareSurface& operator=(const SoftwareSurface&) = delete;

    PixelFormat Format() const { return format_; }
    const SurfaceView& View() const { return view_; }
    // Fills every pixel with a raw value.
    void Fill(uint32_t pixel);
    // Palette-indexed surfaces only: 256 entries 0x00RRGGBB (default: all black).
    void SetPalette(const std::array<uint32_t, 256>& palette) { palette_ = palette; }

    int32_t Width() const override { return view_.Width; }
    int32_t Height() const override { return view_.Height; }
    bool Lock(SurfaceView& view) override;
    void Unlock() override;
    uint32_t ColorKey() const override { return colorKey_; }
    void SetColorKey(uint32_t key) override { colorKey_ = key; }
    const uint32_t* Palette() const override;

    bool Locked() const { return locked_; }
    // Makes the next Lock calls fail, as a lost surface does.
    void SetLockRefused(bool refused) { lockRefused_ = refused; }

  private:
    PixelFormat format_;
    std::vector<uint8_t> pixels_;
    SurfaceView view_;
    std::array<uint32_t, 256> palette_{};
    uint32_t colorKey_ = 0;
    bool locked_ = false;
    bool lockRefused_ = false;
};

SurfaceView MakeFormatView(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                           PixelFormat format);
