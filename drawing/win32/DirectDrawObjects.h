#pragma once

// Owning wrappers of the DirectDraw 7 objects. Each releases its interface when it goes and keeps
// a count of the live ones, which tests read to see that nothing is left behind. Every call goes
// through the fault seam first.

#include "drawing/LockableSurface.h"
#include "drawing/win32/DirectDrawFaults.h"

#include <windows.h>
#include <ddraw.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TDirectDrawPalette;
class TDirectDrawSurface;

// While active, surfaces that are locked stay locked after their Unlock, so that a run of draws
// locks each surface once; End gives every such lock up. A lock pair costs far more than a small
// draw.
class PixelAccessHold {
  public:
    PixelAccessHold() { held_.reserve(4); }
    void Begin() { active_ = true; }
    bool Active() const { return active_; }
    void End();

  private:
    friend class TDirectDrawSurface;
    void Add(TDirectDrawSurface* surface) { held_.push_back(surface); }
    void Remove(TDirectDrawSurface* surface);

    bool active_ = false;
    std::vector<TDirectDrawSurface*> held_;
};

// The DirectDraw object of the default display device, made through DirectDrawCreateEx of
// "DDraw.dll" loaded at run time.
class TDirectDraw {
  public:
    // Throws DrawingFailure with the text the user is shown.
    TDirectDraw();
    ~TDirectDraw();
    TDirectDraw(const TDirectDraw&) = delete;
    TDirectDraw& operator=(const TDirectDraw&) = delete;

    IDirectDraw7* Interface() const { return directDraw_; }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT WaitForVerticalBlank();

    static int32_t LiveCount();

  private:
    HMODULE library_ = nullptr;
    IDirectDraw7* directDraw_ = nullptr;
};

class TDirectDrawSurface : public LockableSurface {
  public:
    // Null when DirectDraw refuses; `result` (if given) receives its answer.
    static std::unique_ptr<TDirectDrawSurface> Create(TDirectDraw& owner, DDSURFACEDESC2 desc,
                                                      SurfaceRole role, HRESULT* result = nullptr);
    ~TDirectDrawSurface() override;
    TDirectDrawSurface(const TDirectDrawSurface&) = delete;
    TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;

    IDirectDrawSurface7* Interface() const { return surface_; }
    const DDPIXELFORMAT& PixelFormat() const { return format_; }
    bool PaletteIndexed() const;

    HRESULT IsLost();
    HRESULT Restore();
    HRESULT Blt(RECT* destRect, TDirectDrawSurface* source, RECT* sourceRect, DWORD flags);
    // A colour fill of the whole surface (as far as a clipper lets it) with a device value.
    HRESULT Fill(uint32_t deviceValue);
    HRESULT SetClipper(IDirectDrawClipper* clipper);
    HRESULT SetPalette(TDirectDrawPalette* palette);
    HRESULT GetDC(HDC& dc);
    void ReleaseDC(HDC dc);
    // Locks of this surface follow `hold` from now on.
    void SetAccessHold(PixelAccessHold* hold) { hold_ = hold; }

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    bool Lock(SurfaceView& view) override;
    void Unlock() override;
    uint32_t ColorKey() const override { return colorKey_; }
    void SetColorKey(uint32_t key) override;
    const uint32_t* Palette() const override;

    static int32_t LiveCount();

  private:
    friend class PixelAccessHold;
    TDirectDrawSurface(IDirectDrawSurface7* surface, SurfaceRole role);
    void EndHeldLock();

    IDirectDrawSurface7* surface_;
    SurfaceRole role_;
    DDPIXELFORMAT format_ = {};
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t colorKey_ = 0;
    bool hasPalette_ = false;
    std::array<uint32_t, 256> paletteRgb_ = {};
    PixelAccessHold* hold_ = nullptr;
    bool held_ = false;
    SurfaceView heldView_;
};

// Limits what is copied to the screen surface to the visible part of one window.
class TDirectDrawClipper {
  public:
    static std::unique_ptr<TDirectDrawClipper> Create(TDirectDraw& owner);
    ~TDirectDrawClipper();
    TDirectDrawClipper(const TDirectDrawClipper&) = delete;
    TDirectDrawClipper& operator=(const TDirectDrawClipper&) = delete;

    IDirectDrawClipper* Interface() const { return clipper_; }
    HRESULT SetWindow(HWND window);

    static int32_t LiveCount();

  private:
    explicit TDirectDrawClipper(IDirectDrawClipper* clipper);
    IDirectDrawClipper* clipper_;
};

// A 256-entry palette; it matters only on an 8-bit desktop.
class TDirectDrawPalette {
  public:
    static std::unique_ptr<TDirectDrawPalette> Create(TDirectDraw& owner, DWORD flags,
                                                      const PALETTEENTRY (&entries)[256]);
    ~TDirectDrawPalette();
    TDirectDrawPalette(const TDirectDrawPalette&) = delete;
    TDirectDrawPalette& operator=(const TDirectDrawPalette&) = delete;

    IDirectDrawPalette* Interface() const { return palette_; }
    // 0x00RRGGBB per entry.
    const std::array<uint32_t, 256>& Rgb() const { return rgb_; }

    static int32_t LiveCount();

  private:
    TDirectDrawPalette(IDirectDrawPalette* palette, const PALETTEENTRY (&entries)[256]);
    IDirectDrawPalette* palette_;
    std::array<uint32_t, 256> rgb_ = {};
};
