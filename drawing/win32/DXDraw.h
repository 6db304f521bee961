#pragma once

// The drawing control: a child window whose area shows an off-screen drawing surface in the
// desktop's pixel format, presented to the screen through DirectDraw 7 in windowed mode.

#include "drawing/LockableSurface.h"
#include "drawing/PictureItem.h"
#include "drawing/win32/DirectDrawObjects.h"
#include "drawing/win32/DrawingControlCore.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

class TDXDraw {
  public:
    // A child window of `form` covering `bounds` of its client area; null when the window cannot
    // be made.
    static std::unique_ptr<TDXDraw> Create(HWND form, const RECT& bounds);
    // Releases every drawing object and destroys the control's window if it still exists.
    ~TDXDraw();
    TDXDraw(const TDXDraw&) = delete;
    TDXDraw& operator=(const TDXDraw&) = delete;

    HWND Handle() const { return window_; }

    // At the form's first show: makes the drawing objects once per control. The text of a
    // failure comes back for the error box.
    std::optional<std::string> Initialize();
    // The per-frame present, after the start of the vertical blank.
    void Present() { core_.Present(true); }
    void Clear() { core_.Clear(); }
    std::optional<std::string> Restore() { return core_.Restore(); }
    void Finalize() { core_.Finalize(); }

    bool InitializeAttempted() const { return core_.InitializeAttempted(); }
    bool DrawingObjectsExist() const { return core_.ObjectsExist(); }
    void SetEvents(DrawingControlEvents* events) { core_.SetEvents(events); }

    // Runs `draw(surface)` under the control's lock while the drawing surface exists.
    template <class Draw> void WithSurface(Draw&& draw) {
        core_.WithDrawingObjects([&] {
            device_.BeginPixelAccess();
            draw(*device_.Surface());
        });
    }

    // What the image list makes its pattern surfaces with. Called under the lock by the events.
    PatternSurfaceHost& PatternHost() { return device_; }

    // The drawing surface (null while no drawing objects exist). Only for inspection under
    // DrawingControlCore::Hold.
    TDirectDrawSurface* Surface() { return device_.Surface(); }
    DrawingControlLock& Lock() { return lock_; }

  private:
    class CriticalSectionLock : public DrawingControlLock {
      public:
        CriticalSectionLock() { InitializeCriticalSection(&section_); }
        ~CriticalSectionLock() override { DeleteCriticalSection(&section_); }
        void Acquire() override { EnterCriticalSection(&section_); }
        void Release() override { LeaveCriticalSection(&section_); }

      private:
        CRITICAL_SECTION section_;
    };

    class Device : public DrawingDevice, public PatternSurfaceHost {
      public:
        explicit Device(TDXDraw& control) : control_(control) {}
        void CreateObjects(int32_t width, int32_t height) override;
        void ReleaseObjects() override;
        bool AnySurfaceLost() override;
        bool SurfacesSound() override;
        bool RestoreSurfaces() override;
        void RefillRestoredSurfaces() override;
        void PresentSurface(bool waitForVerticalBlank) override;
        void ClearSurface() override;
        void EndPixelAccess() override { hold_.End(); }
        void BeginPixelAccess() { hold_.Begin(); }

        bool DrawingObjectsExist() const override;
        std::unique_ptr<LockableSurface> CreatePatternSurface(int32_t width, int32_t height,
                                                              bool systemMemory) override;

        TDirectDrawSurface* Surface() const { return surface_.get(); }
        void BindClipper(HWND window);

      private:
        void ReadSystemPalette(PALETTEENTRY (&entries)[256]);

        TDXDraw& control_;
        std::unique_ptr<TDirectDraw> directDraw_;
        std::unique_ptr<TDirectDrawSurface> screen_;
        std::unique_ptr<TDirectDrawClipper> clipper_;
        std::unique_ptr<TDirectDrawPalette> palette_;
        std::unique_ptr<TDirectDrawSurface> surface_;
        PixelAccessHold hold_;
    };

    explicit TDXDraw(HWND form);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT HandleMessage(UINT message, WPARAM w, LPARAM l);

    HWND form_;
    HWND window_ = nullptr;
    CriticalSectionLock lock_;
    Device device_;
    DrawingControlCore core_;
};

// The control's window class is registered on first use; this removes it again (at the unloading
// of the library).
void UnregisterDXDrawClass();

// The instance of the module that holds this code: the DLL in the plug-in, the exe in a test.
HINSTANCE CodeModuleInstance();
