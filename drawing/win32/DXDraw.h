#pragma once

// The drawing control: a child window whose area shows an off-screen drawing surface in the
// desktop's pixel format, presented to the screen through DirectDraw 7 in windowed mode.

#include "drawing/DrawingControlCore.h"
#include "drawing/PictureItem.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

// DirectDraw itself stays out of this header: only the drawing layer includes DirectDrawObjects.h.
class TDirectDrawSurface;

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
    void Present();
    void Clear();
    std::optional<std::string> Restore();
    void Finalize();

    bool InitializeAttempted() const;
    bool DrawingObjectsExist() const;
    void SetEvents(DrawingControlEvents* events);

    // Runs `draw(surface)` under the control's lock while the drawing surface exists.
    template <class Draw> void WithSurface(Draw&& draw) {
        DrawWithSurface(
            [](void* context, TDirectDrawSurface& surface) {
                (*static_cast<std::remove_reference_t<Draw>*>(context))(surface);
            },
            &draw);
    }

    // What the image list makes its pattern surfaces with. Called under the lock by the events.
    PatternSurfaceHost& PatternHost();

    // The drawing surface (null while no drawing objects exist). Only for inspection under
    // DrawingControlCore::Hold.
    TDirectDrawSurface* Surface();
    DrawingControlLock& Lock();

  private:
    class Device;
    struct Parts; // the lock, the DirectDraw objects and the core, out of this header's sight

    explicit TDXDraw(HWND form);
    // WithSurface without its template: `draw(context, surface)`.
    void DrawWithSurface(void (*draw)(void*, TDirectDrawSurface&), void* context);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT HandleMessage(UINT message, WPARAM w, LPARAM l);

    HWND form_;
    HWND window_ = nullptr;
    std::unique_ptr<Parts> parts_;
};

// The control's window class is registered on first use; this removes it again (at the unloading
// of the library).
void UnregisterDXDrawClass();

// The instance of the module that holds this code: the DLL in the plug-in, the exe in a test.
HINSTANCE CodeModuleInstance();
