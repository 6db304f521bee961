#pragma once

// A seam over every DirectDraw call the drawing layer makes, so that tests can refuse any one of
// them (or watch them) without a broken driver. In the plug-in no hook is set.

#include <windows.h>

#include <cstdint>

enum class DirectDrawCall : uint8_t {
    LoadLibrary, // "DDraw.dll" and its DirectDrawCreateEx
    CreateDirectDraw,
    QueryEarlierInterfaces,
    SetCooperativeLevel,
    CreateSurface,
    CreateClipper,
    CreatePalette,
    IsLost,
    Restore,
    Lock,
    Blt,
    ColorFill,
    WaitForVerticalBlank,
};

// Which surface a surface call is about.
enum class SurfaceRole : uint8_t { None, Screen, Drawing, Pattern };

// Answers DD_OK to let the call through, anything else to make it fail with that result. For
// IsLost a DDERR_SURFACELOST answer is what the surface reports.
using DirectDrawFaultHook = HRESULT (*)(DirectDrawCall call, SurfaceRole role);

// Returns the previous hook. Not synchronised: set it while no drawing runs.
DirectDrawFaultHook SetDirectDrawFaultHook(DirectDrawFaultHook hook);

// DD_OK when no hook is set.
HRESULT InjectedFault(DirectDrawCall call, SurfaceRole role = SurfaceRole::None);
