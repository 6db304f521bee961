// The drawing control TDXDraw: its window, and its drawing objects over DirectDraw 7.

#include "drawing/win32/DXDraw.h"
#include "drawing/win32/DirectDrawObjects.h"

#include <algorithm>

namespace {

// Runs a child window that shows an off-screen DirectDraw surface centred in its client area.
// TDXDraw passes its public calls and window messages to a DrawingControlCore, which works through
// the nested Device and a lock; Device owns the DirectDraw objects and does the creating,
// restoring and copying. Drawing goes to the off-screen surface inside DrawWithSurface, and
// PresentSurface then copies that surface to the primary one. The objects exist only after a
// successful Initialize, which needs the form's window.
constexpr const wchar_t* ClassName = L"TDXDraw";

bool ClassRegistered = false;

// Only the first successful call registers; later ones return early and ignore `procedure`. A
// class that already exists under this name counts as success.
bool RegisterControlClass(WNDPROC procedure) {
    if (ClassRegistered) {
        return true;
    }
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = CodeModuleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = ClassName;
    ClassRegistered =
        RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return ClassRegistered;
}

// Describes an off-screen surface without a pixel format, so DirectDraw gives it the format of the
// display. Sizes below 1 are raised to 1, which lets a control with an empty client area still get
// a surface.
DDSURFACEDESC2 OffscreenDesc(int32_t width, int32_t height, DWORD caps) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = caps;
    desc.dwWidth = static_cast<DWORD>(std::max(width, 1));
    desc.dwHeight = static_cast<DWORD>(std::max(height, 1));
    return desc;
}

// A critical section may be entered again by the thread that owns it, so nested holds on one
// thread do not block; each Acquire needs its own Release.
class CriticalSectionLock : public DrawingControlLock {
  public:
    CriticalSectionLock() { InitializeCriticalSection(&section_); }
    ~CriticalSectionLock() override { DeleteCriticalSection(&section_); }
    void Acquire() override { EnterCriticalSection(&section_); }
    void Release() override { LeaveCriticalSection(&section_); }

  private:
    CRITICAL_SECTION section_;
};

} // namespace

// The DirectDraw side of the control, seen by the core as a DrawingDevice and by the image list as
// a PatternSurfaceHost. The methods that test, restore or present surfaces use screen_ and
// surface_ without a null check, so they need a completed CreateObjects before them.
class TDXDraw::Device : public DrawingDevice, public PatternSurfaceHost {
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
    // Closes the hold that DrawWithSurface opens through BeginPixelAccess. The drawing surface and
    // the pattern surfaces all point to this one hold_.
    void EndPixelAccess() override { hold_.End(); }
    void BeginPixelAccess() { hold_.Begin(); }

    bool DrawingObjectsExist() const override;
    std::unique_ptr<LockableSurface> CreatePatternSurface(int32_t width, int32_t height,
                                                          bool systemMemory) override;

    TDirectDrawSurface* Surface() const { return surface_.get(); }
    void BindClipper(HWND window);

  private:
    void ReadSystemPalette(PALETTEENTRY (&entries)[256]);

    // Only a reference is kept, because Device is built while the TDXDraw constructor is still
    // running. The form and window handles are read from it when needed, so a window that is made
    // later is picked up.
    TDXDraw& control_;
    std::unique_ptr<TDirectDraw> directDraw_;
    std::unique_ptr<TDirectDrawSurface> screen_;
    std::unique_ptr<TDirectDrawClipper> clipper_;
    std::unique_ptr<TDirectDrawPalette> palette_;
    std::unique_ptr<TDirectDrawSurface> surface_;
    PixelAccessHold hold_;
};

// The order of the members matters: the core is given the device and the lock, so it is built last
// and destroyed first.
struct TDXDraw::Parts {
    explicit Parts(TDXDraw& control) : device(control), core(device, lock) {}

    CriticalSectionLock lock;
    Device device;
    DrawingControlCore core;
};

// Looks the module up by the address of this very function, which gives the right instance in a
// DLL as well as in an exe. The reference count is left unchanged, so the handle needs no
// FreeLibrary.
HINSTANCE CodeModuleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CodeModuleInstance), &module);
    return module;
}

// The windows of the class must be gone by now, since Windows refuses to unregister a class still
// in use. Clearing the flag makes a later Create register it again.
void UnregisterDXDrawClass() {
    if (ClassRegistered) {
        UnregisterClassW(ClassName, CodeModuleInstance());
        ClassRegistered = false;
    }
}

std::unique_ptr<TDXDraw> TDXDraw::Create(HWND form, const RECT& bounds) {
    if (!RegisterControlClass(WindowProc)) {
        return nullptr;
    }
    // The control exists before its window, because its address travels as the creation parameter
    // and WindowProc needs it from WM_NCCREATE on. On failure the early return destroys it again.
    std::unique_ptr<TDXDraw> control(new TDXDraw(form));
    control->window_ =
        CreateWindowExW(0, ClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left,
                        bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, form,
                        nullptr, CodeModuleInstance(), control.get());
    if (control->window_ == nullptr) {
        return nullptr;
    }
    return control;
}

TDXDraw::TDXDraw(HWND form) : form_(form), parts_(std::make_unique<Parts>(*this)) {}

TDXDraw::~TDXDraw() {
    // The drawing objects go first, while the window they present to still exists.
    parts_->core.Finalize();
    if (window_ != nullptr) {
        // With the pointer cleared, the messages that DestroyWindow sends go to DefWindowProcW and
        // no longer reach this half-destroyed control.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    // The core tells the image list that the control goes when it is destroyed, right after
    // this body.
}

void TDXDraw::Present() {
    parts_->core.Present(true);
}

void TDXDraw::Clear() {
    parts_->core.Clear();
}

std::optional<std::string> TDXDraw::Restore() {
    return parts_->core.Restore();
}

void TDXDraw::Finalize() {
    parts_->core.Finalize();
}

bool TDXDraw::InitializeAttempted() const {
    return parts_->core.InitializeAttempted();
}

bool TDXDraw::DrawingObjectsExist() const {
    return parts_->core.ObjectsExist();
}

void TDXDraw::SetEvents(DrawingControlEvents* events) {
    parts_->core.SetEvents(events);
}

// The pixel access hold begins inside the core's call, so it is opened only when the drawing
// objects exist and Surface() can be dereferenced.
void TDXDraw::DrawWithSurface(void (*draw)(void*, TDirectDrawSurface&), void* context) {
    parts_->core.WithDrawingObjects([&] {
        parts_->device.BeginPixelAccess();
        draw(context, *parts_->device.Surface());
    });
}

PatternSurfaceHost& TDXDraw::PatternHost() {
    return parts_->device;
}

TDirectDrawSurface* TDXDraw::Surface() {
    return parts_->device.Surface();
}

DrawingControlLock& TDXDraw::Lock() {
    return parts_->lock;
}

// The size is read only here, so a control resized later keeps its surface size and PresentSurface
// centres the picture.
std::optional<std::string> TDXDraw::Initialize() {
    // AutoSize: the drawing surface takes the control's size.
    RECT client = {};
    GetClientRect(window_, &client);
    return parts_->core.Initialize(client.right - client.left, client.bottom - client.top);
}

LRESULT CALLBACK TDXDraw::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    // Stores the control's address with the window so that later messages find it. window_ is set
    // here as well, because HandleMessage uses it for messages sent before CreateWindowExW
    // returns.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        if (auto* created = static_cast<TDXDraw*>(create->lpCreateParams)) {
            created->window_ = window;
        }
    }
    auto* control = reinterpret_cast<TDXDraw*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // There is no control to ask until WM_NCCREATE has stored the pointer, nor after the
    // destructor has cleared it.
    if (control == nullptr) {
        return DefWindowProcW(window, message, w, l);
    }
    // The last message of the window, which also comes when the form takes its child down with it.
    // Forgetting the handle keeps the destructor from destroying the window a second time.
    if (message == WM_NCDESTROY) {
        control->window_ = nullptr;
        return DefWindowProcW(window, message, w, l);
    }
    try {
        return control->HandleMessage(message, w, l);
    } catch (...) {
        // Nothing may unwind through the system's window procedure.
        return 0;
    }
}

LRESULT TDXDraw::HandleMessage(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    // Drawing objects that already exist are tied to the new window. At the first creation there
    // are none yet, and CreateObjects binds the clipper itself.
    case WM_CREATE: {
        DrawingControlCore::Hold hold(parts_->lock);
        if (parts_->core.ObjectsExist()) {
            parts_->device.BindClipper(window_);
        }
        return 0;
    }
    // Paints the area that the centred picture may leave uncovered. Returning 1 tells Windows that
    // the background is done.
    case WM_ERASEBKGND: {
        RECT client = {};
        GetClientRect(window_, &client);
        FillRect(reinterpret_cast<HDC>(w), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint marks the area as valid; without it Windows would keep sending WM_PAINT.
        BeginPaint(window_, &paint);
        // Repaints never wait for the vertical blank.
        parts_->core.Present(false);
        EndPaint(window_, &paint);
        return 0;
    }
    case WM_QUERYNEWPALETTE:
        // A failed rebuild of the patterns leaves the sheet empty; there is no one to tell.
        parts_->core.Restore();
        return 1;
    default:
        return DefWindowProcW(window_, message, w, l);
    }
}

// Builds the set in order of dependence: DirectDraw, primary surface, clipper, palette, drawing
// surface. A missing form, primary surface, clipper or drawing surface throws DrawingFailure, and
// whatever was made before stays in its member for ReleaseObjects.
void TDXDraw::Device::CreateObjects(int32_t width, int32_t height) {
    // The form's window is the one DirectDraw cooperates with.
    if (control_.form_ == nullptr || !IsWindow(control_.form_)) {
        throw DrawingFailure("Form not found");
    }
    directDraw_ = std::make_unique<TDirectDraw>();
    // Errors of the single calls here are not acted upon: windowed mode works without.
    directDraw_->SetCooperativeLevel(control_.form_, DDSCL_NORMAL);

    DDSURFACEDESC2 primary = {};
    primary.dwSize = sizeof(primary);
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    screen_ = TDirectDrawSurface::Create(*directDraw_, primary, SurfaceRole::Screen);
    if (screen_ == nullptr) {
        throw DrawingFailure("Primary Surface cannot be made");
    }
    clipper_ = TDirectDrawClipper::Create(*directDraw_);
    if (clipper_ == nullptr) {
        throw DrawingFailure("Clipper cannot be made");
    }
    // In windowed mode the primary surface is the whole desktop, so the clipper has to confine
    // copies to the visible part of the control's window.
    BindClipper(control_.window_);
    screen_->SetClipper(clipper_->Interface());

    PALETTEENTRY entries[256];
    ReadSystemPalette(entries);
    palette_ = TDirectDrawPalette::Create(*directDraw_, DDPCAPS_8BIT, entries);
    screen_->SetPalette(palette_.get());

    constexpr DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    surface_ = TDirectDrawSurface::Create(*directDraw_, OffscreenDesc(width, height, caps),
                                          SurfaceRole::Drawing);
    if (surface_ == nullptr) {
        surface_ = TDirectDrawSurface::Create(
            *directDraw_, OffscreenDesc(width, height, caps | DDSCAPS_SYSTEMMEMORY),
            SurfaceRole::Drawing);
    }
    if (surface_ == nullptr) {
        throw DrawingFailure("Surface cannot be made");
    }
    surface_->SetPalette(palette_.get());
    // The hold is attached before the first fill, and the fill gives the new surface a known
    // content, as fresh surface memory is undefined.
    surface_->SetAccessHold(&hold_);
    surface_->Fill(0);
}

// DirectDraw goes last because the other objects were made from it. Resetting an empty pointer
// does nothing, so a partly built set and a repeated call are both fine.
void TDXDraw::Device::ReleaseObjects() {
    clipper_.reset();
    palette_.reset();
    surface_.reset();
    screen_.reset();
    directDraw_.reset();
}

// Called from CreateObjects and again from WM_CREATE. Either object may be missing, in which case
// its step is skipped.
void TDXDraw::Device::BindClipper(HWND window) {
    if (clipper_ != nullptr) {
        clipper_->SetWindow(window);
    }
    if (directDraw_ != nullptr) {
        directDraw_->SetCooperativeLevel(control_.form_, DDSCL_NORMAL);
    }
}

void TDXDraw::Device::ReadSystemPalette(PALETTEENTRY (&entries)[256]) {
    // Displays without a palette return no entries, and the array then stays black instead of
    // holding stack garbage.
    std::fill(std::begin(entries), std::end(entries), PALETTEENTRY{0, 0, 0, 0});
    if (HDC screen = ::GetDC(nullptr)) {
        GetSystemPaletteEntries(screen, 0, 256, entries);
        ::ReleaseDC(nullptr, screen);
    }
}

bool TDXDraw::Device::AnySurfaceLost() {
    // Errors other than a lost surface count as a surface that is fine here.
    return screen_->IsLost() == DDERR_SURFACELOST || surface_->IsLost() == DDERR_SURFACELOST;
}

// Stricter than AnySurfaceLost: an error other than a lost surface makes both return false, so
// "not lost" does not mean "sound".
bool TDXDraw::Device::SurfacesSound() {
    return screen_->IsLost() == DD_OK && surface_->IsLost() == DD_OK;
}

// The drawing surface is not tried when the screen fails. Restoring brings back the memory but not
// its content, which is why RefillRestoredSurfaces has to follow.
bool TDXDraw::Device::RestoreSurfaces() {
    return screen_->Restore() == DD_OK && surface_->Restore() == DD_OK;
}

void TDXDraw::Device::RefillRestoredSurfaces() {
    screen_->Fill(0);
    surface_->Fill(0);
    if (palette_ != nullptr) {
        // The system palette may have changed since, so its entries are read again and written
        // into the existing palette object, then set on both surfaces.
        PALETTEENTRY entries[256];
        ReadSystemPalette(entries);
        palette_->Interface()->SetEntries(0, 0, 256, entries);
        screen_->SetPalette(palette_.get());
        surface_->SetPalette(palette_.get());
    }
}

void TDXDraw::Device::PresentSurface(bool waitForVerticalBlank) {
    // Taken afresh each time, so the picture follows the window when it is moved.
    POINT origin = {0, 0};
    ClientToScreen(control_.window_, &origin);
    RECT client = {};
    GetClientRect(control_.window_, &client);
    const int32_t width = surface_->Width();
    const int32_t height = surface_->Height();
    // Centres the picture: an 800 x 600 client with a 640 x 480 surface moves the origin by 80 and
    // 60. A surface larger than the client gives negative offsets, and the clipper cuts off what
    // sticks out.
    origin.x += (client.right - width) / 2;
    origin.y += (client.bottom - height) / 2;
    RECT dest = {origin.x, origin.y, origin.x + width, origin.y + height};
    RECT source = {0, 0, width, height};
    // A refused wait or copy only costs this frame's picture.
    if (waitForVerticalBlank) {
        directDraw_->WaitForVerticalBlank();
    }
    // Source and destination have the same size, so nothing is stretched. DDBLT_WAIT retries while
    // the blitter is busy.
    screen_->Blt(&dest, surface_.get(), &source, DDBLT_WAIT);
}

void TDXDraw::Device::ClearSurface() {
    if (surface_ != nullptr) {
        surface_->Fill(0);
    }
}

bool TDXDraw::Device::DrawingObjectsExist() const {
    return surface_ != nullptr;
}

// Returns null without DirectDraw or when no surface can be made. The caller owns the result,
// which shares the palette and the pixel access hold with the drawing surface.
std::unique_ptr<LockableSurface>
TDXDraw::Device::CreatePatternSurface(int32_t width, int32_t height, bool systemMemory) {
    if (directDraw_ == nullptr) {
        return nullptr;
    }
    DWORD caps = DDSCAPS_OFFSCREENPLAIN | (systemMemory ? DDSCAPS_SYSTEMMEMORY : 0);
    auto surface = TDirectDrawSurface::Create(*directDraw_, OffscreenDesc(width, height, caps),
                                              SurfaceRole::Pattern);
    // When DirectDraw was free to choose the memory and failed, a second attempt asks for system
    // memory explicitly.
    if (surface == nullptr && !systemMemory) {
        caps |= DDSCAPS_SYSTEMMEMORY;
        surface = TDirectDrawSurface::Create(*directDraw_, OffscreenDesc(width, height, caps),
                                             SurfaceRole::Pattern);
    }
    if (surface != nullptr) {
        if (palette_ != nullptr) {
            surface->SetPalette(palette_.get());
        }
        surface->SetAccessHold(&hold_);
    }
    return surface;
}
