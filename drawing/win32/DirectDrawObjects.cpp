// The DirectDraw 7 wrappers: the object, surfaces, clipper and palette, loaded at run time.

#include "drawing/win32/DirectDrawObjects.h"

#include "drawing/DrawingControlCore.h"

#include <algorithm>
#include <iterator>

namespace {

// Wraps DirectDraw 7 interfaces in owning C++ objects. A TDirectDraw loads the library and makes
// the root object, from which the static Create functions make surfaces, clippers and palettes;
// they ask InjectedFault first and return null on refusal. Surfaces hand out pixel views through
// Lock, and a PixelAccessHold can stretch those locks over several draws until End. The counters
// are shared by all instances, raised at the end of a constructor and lowered in the destructor,
// so a refused creation leaves them unchanged.
std::atomic<int32_t> LiveDirectDraws{0};
std::atomic<int32_t> LiveSurfaces{0};
std::atomic<int32_t> LiveClippers{0};
std::atomic<int32_t> LivePalettes{0};

using DirectDrawCreateExFunction = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);

// A format counts as indexed when any one of these bits is set, whatever its index width.
constexpr DWORD PaletteIndexedFlags =
    DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8;

// DDraw.dll from the system folder only: one of that name beside the host or in the current
// folder is never loaded in its place.
HMODULE LoadSystemDirectDraw() {
    // The LOAD_LIBRARY_SEARCH_ flags are known where AddDllDirectory is.
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel != nullptr && GetProcAddress(kernel, "AddDllDirectory") != nullptr) {
        return LoadLibraryExW(L"DDraw.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    constexpr wchar_t Name[] = L"\\DDraw.dll";
    // length leaves out the terminator while the array count of Name includes it: a 19-character
    // folder needs 19 + 11 = 30 places. When the buffer is too small, GetSystemDirectoryW returns
    // the size it needs, which this test refuses as well.
    if (length == 0 || length + sizeof Name / sizeof Name[0] > MAX_PATH) {
        return nullptr;
    }
    // The copy starts on the folder's terminator and brings its own.
    std::copy(std::begin(Name), std::end(Name), folder + length);
    // With a full path, this flag makes the loader look for the library's own dependencies in the
    // system folder instead of the host's.
    return LoadLibraryExW(folder, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace

TDirectDraw::TDirectDraw() {
    // A refusal leaves library_ null, so it takes the same path as a real loading failure.
    if (InjectedFault(DirectDrawCall::LoadLibrary) == DD_OK) {
        library_ = LoadSystemDirectDraw();
    }
    auto create = library_ == nullptr
                      ? nullptr
                      : reinterpret_cast<DirectDrawCreateExFunction>(reinterpret_cast<void*>(
                            GetProcAddress(library_, "DirectDrawCreateEx")));
    if (create == nullptr) {
        // The destructor does not run when a constructor throws, so each failing path here gives
        // back what it has acquired.
        if (library_ != nullptr) {
            FreeLibrary(library_);
        }
        throw DrawingFailure("DDraw.dll not loaded");
    }
    HRESULT result = InjectedFault(DirectDrawCall::CreateDirectDraw);
    if (result == DD_OK) {
        result = create(nullptr, reinterpret_cast<void**>(&directDraw_), IID_IDirectDraw7, nullptr);
    }
    if (result != DD_OK || directDraw_ == nullptr) {
        directDraw_ = nullptr;
        FreeLibrary(library_);
        throw DrawingFailure("DirectDraw cannot be initialized");
    }
    // The object must also answer for the interface of the first DirectDraw.
    IDirectDraw* earlier = nullptr;
    result = InjectedFault(DirectDrawCall::QueryEarlierInterfaces);
    if (result == DD_OK) {
        result = directDraw_->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&earlier));
    }
    // The query added a reference; only the answer matters, so the reference goes back at once on
    // success and failure alike.
    if (earlier != nullptr) {
        earlier->Release();
    }
    if (result != DD_OK || earlier == nullptr) {
        directDraw_->Release();
        directDraw_ = nullptr;
        FreeLibrary(library_);
        throw DrawingFailure("Necessary since DirectX 7");
    }
    ++LiveDirectDraws;
}

TDirectDraw::~TDirectDraw() {
    // The interface's code lives in the library, so it must be released before the library is
    // freed.
    directDraw_->Release();
    FreeLibrary(library_);
    --LiveDirectDraws;
}

HRESULT TDirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
    const HRESULT fault = InjectedFault(DirectDrawCall::SetCooperativeLevel);
    return fault != DD_OK ? fault : directDraw_->SetCooperativeLevel(window, flags);
}

HRESULT TDirectDraw::WaitForVerticalBlank() {
    const HRESULT fault = InjectedFault(DirectDrawCall::WaitForVerticalBlank);
    // Blocks the calling thread until the next vertical blank begins.
    return fault != DD_OK ? fault : directDraw_->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
}

int32_t TDirectDraw::LiveCount() {
    return LiveDirectDraws;
}

std::unique_ptr<TDirectDrawSurface> TDirectDrawSurface::Create(TDirectDraw& owner,
                                                               DDSURFACEDESC2 desc,
                                                               SurfaceRole role, HRESULT* result) {
    IDirectDrawSurface7* surface = nullptr;
    HRESULT answer = InjectedFault(DirectDrawCall::CreateSurface, role);
    if (answer == DD_OK) {
        // desc is a by-value parameter, so setting its size leaves the caller's structure alone.
        desc.dwSize = sizeof(desc);
        answer = owner.Interface()->CreateSurface(&desc, &surface, nullptr);
    }
    // Written before the checks, so a caller that gets null can still learn why.
    if (result != nullptr) {
        *result = answer;
    }
    if (answer != DD_OK || surface == nullptr) {
        if (surface != nullptr) {
            surface->Release();
        }
        return nullptr;
    }
    // The new object takes over the one reference; from here its destructor releases it.
    return std::unique_ptr<TDirectDrawSurface>(new TDirectDrawSurface(surface, role));
}

TDirectDrawSurface::TDirectDrawSurface(IDirectDrawSurface7* surface, SurfaceRole role)
    : surface_(surface), role_(role) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    // The surface is asked for its real size and format, since the creation request may have left
    // them open. If it does not answer, both stay zero and PaletteIndexed is false.
    if (surface_->GetSurfaceDesc(&desc) == DD_OK) {
        format_ = desc.ddpfPixelFormat;
        width_ = static_cast<int32_t>(desc.dwWidth);
        height_ = static_cast<int32_t>(desc.dwHeight);
    }
    ++LiveSurfaces;
}

void PixelAccessHold::End() {
    // EndHeldLock does not change held_, so the loop can walk the list and clear it afterwards.
    for (TDirectDrawSurface* surface : held_) {
        surface->EndHeldLock();
    }
    held_.clear();
    active_ = false;
}

void PixelAccessHold::Remove(TDirectDrawSurface* surface) {
    held_.erase(std::remove(held_.begin(), held_.end(), surface), held_.end());
}

TDirectDrawSurface::~TDirectDrawSurface() {
    // A surface may go while a hold still keeps it locked. It leaves the list first, or End would
    // later follow a dangling pointer; the hold must therefore outlive the surfaces it has listed.
    if (held_) {
        hold_->Remove(this);
        EndHeldLock();
    }
    surface_->Release();
    --LiveSurfaces;
}

bool TDirectDrawSurface::PaletteIndexed() const {
    return (format_.dwFlags & PaletteIndexedFlags) != 0;
}

HRESULT TDirectDrawSurface::IsLost() {
    const HRESULT fault = InjectedFault(DirectDrawCall::IsLost, role_);
    return fault != DD_OK ? fault : surface_->IsLost();
}

HRESULT TDirectDrawSurface::Restore() {
    const HRESULT fault = InjectedFault(DirectDrawCall::Restore, role_);
    return fault != DD_OK ? fault : surface_->Restore();
}

HRESULT TDirectDrawSurface::Blt(RECT* destRect, TDirectDrawSurface* source, RECT* sourceRect,
                                DWORD flags) {
    const HRESULT fault = InjectedFault(DirectDrawCall::Blt, role_);
    if (fault != DD_OK) {
        return fault;
    }
    // The role given to the fault hook is the destination's, and no effects structure is passed.
    return surface_->Blt(destRect, source == nullptr ? nullptr : source->surface_, sourceRect,
                         flags, nullptr);
}

HRESULT TDirectDrawSurface::Fill(uint32_t deviceValue) {
    const HRESULT fault = InjectedFault(DirectDrawCall::ColorFill, role_);
    if (fault != DD_OK) {
        return fault;
    }
    DDBLTFX effects = {};
    effects.dwSize = sizeof(effects);
    effects.dwFillColor = deviceValue;
    // Null rectangles cover the whole surface; DDBLT_WAIT waits out a busy blitter instead of
    // returning an error.
    return surface_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}

HRESULT TDirectDrawSurface::SetClipper(IDirectDrawClipper* clipper) {
    return surface_->SetClipper(clipper);
}

HRESULT TDirectDrawSurface::SetPalette(TDirectDrawPalette* palette) {
    if (palette == nullptr) {
        // Refused here because the palette is dereferenced below.
        return DDERR_INVALIDPARAMS;
    }
    const HRESULT result = surface_->SetPalette(palette->Interface());
    // Only indexed surfaces keep the colours, so Palette() stays null on direct-colour ones. They
    // are copied by value and do not depend on the wrapper's lifetime.
    if (PaletteIndexed()) {
        hasPalette_ = true;
        paletteRgb_ = palette->Rgb();
    }
    return result;
}

HRESULT TDirectDrawSurface::GetDC(HDC& dc) {
    return surface_->GetDC(&dc);
}

void TDirectDrawSurface::ReleaseDC(HDC dc) {
    surface_->ReleaseDC(dc);
}

bool TDirectDrawSurface::Lock(SurfaceView& view) {
    // A surface already held answers with the stored view, without reaching the driver or the
    // fault hook.
    if (held_) {
        view = heldView_;
        return true;
    }
    if (InjectedFault(DirectDrawCall::Lock, role_) != DD_OK) {
        return false;
    }
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    if (surface_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) {
        return false;
    }
    auto* pixels = static_cast<uint8_t*>(desc.lpSurface);
    const auto width = static_cast<int32_t>(desc.dwWidth);
    const auto height = static_cast<int32_t>(desc.dwHeight);
    const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    // The layout comes from this lock's own description. The pitch is passed separately because a
    // row may be padded: 100 pixels of 32 bits take 400 bytes, yet the pitch can be larger.
    if ((format.dwFlags & PaletteIndexedFlags) != 0) {
        view = MakePaletteView(pixels, width, height, desc.lPitch);
    } else {
        view = MakeDirectView(pixels, width, height, desc.lPitch,
                              static_cast<int32_t>(format.dwRGBBitCount), format.dwRBitMask,
                              format.dwGBitMask, format.dwBBitMask);
    }
    // The first successful lock during an active hold registers the surface; its Unlock then does
    // nothing until EndHeldLock. Without an active hold, each Lock needs its own Unlock.
    if (hold_ != nullptr && hold_->Active()) {
        held_ = true;
        heldView_ = view;
        hold_->Add(this);
    }
    return true;
}

void TDirectDrawSurface::Unlock() {
    if (!held_) {
        surface_->Unlock(nullptr);
    }
}

void TDirectDrawSurface::EndHeldLock() {
    // The flag makes a second call harmless and is cleared together with the real unlock.
    if (held_) {
        held_ = false;
        surface_->Unlock(nullptr);
    }
}

void TDirectDrawSurface::SetColorKey(uint32_t key) {
    // Equal low and high values make the key a single colour rather than a range.
    DDCOLORKEY colorKey = {key, key};
    surface_->SetColorKey(DDCKEY_SRCBLT, &colorKey);
    colorKey_ = key;
}

const uint32_t* TDirectDrawSurface::Palette() const {
    return hasPalette_ ? paletteRgb_.data() : nullptr;
}

int32_t TDirectDrawSurface::LiveCount() {
    return LiveSurfaces;
}

std::unique_ptr<TDirectDrawClipper> TDirectDrawClipper::Create(TDirectDraw& owner) {
    IDirectDrawClipper* clipper = nullptr;
    // The order matters: an injected fault short-circuits before DirectDraw is called.
    if (InjectedFault(DirectDrawCall::CreateClipper) != DD_OK ||
        owner.Interface()->CreateClipper(0, &clipper, nullptr) != DD_OK || clipper == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<TDirectDrawClipper>(new TDirectDrawClipper(clipper));
}

TDirectDrawClipper::TDirectDrawClipper(IDirectDrawClipper* clipper) : clipper_(clipper) {
    ++LiveClippers;
}

TDirectDrawClipper::~TDirectDrawClipper() {
    clipper_->Release();
    --LiveClippers;
}

HRESULT TDirectDrawClipper::SetWindow(HWND window) {
    // Given a window, DirectDraw follows its visible region itself, so no clip list has to be kept
    // up to date.
    return clipper_->SetHWnd(0, window);
}

int32_t TDirectDrawClipper::LiveCount() {
    return LiveClippers;
}

std::unique_ptr<TDirectDrawPalette> TDirectDrawPalette::Create(TDirectDraw& owner, DWORD flags,
                                                               const PALETTEENTRY (&entries)[256]) {
    IDirectDrawPalette* palette = nullptr;
    // CreatePalette takes a non-const pointer, so it gets a copy and the caller's entries stay
    // untouched.
    PALETTEENTRY copy[256];
    std::copy(std::begin(entries), std::end(entries), copy);
    if (InjectedFault(DirectDrawCall::CreatePalette) != DD_OK ||
        owner.Interface()->CreatePalette(flags, copy, &palette, nullptr) != DD_OK ||
        palette == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<TDirectDrawPalette>(new TDirectDrawPalette(palette, entries));
}

TDirectDrawPalette::TDirectDrawPalette(IDirectDrawPalette* palette,
                                       const PALETTEENTRY (&entries)[256])
    : palette_(palette) {
    for (size_t i = 0; i < rgb_.size(); ++i) {
        // Red 0x12, green 0x34 and blue 0x56 become 0x00123456; peFlags is dropped.
        rgb_[i] = (uint32_t{entries[i].peRed} << 16) | (uint32_t{entries[i].peGreen} << 8) |
                  entries[i].peBlue;
    }
    ++LivePalettes;
}

TDirectDrawPalette::~TDirectDrawPalette() {
    palette_->Release();
    --LivePalettes;
}

int32_t TDirectDrawPalette::LiveCount() {
    return LivePalettes;
}
