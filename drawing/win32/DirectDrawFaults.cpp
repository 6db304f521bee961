// The DirectDraw fault seam: the hook that tests set to count calls and make them fail.

#include "drawing/win32/DirectDrawFaults.h"

#include <ddraw.h>

namespace {
DirectDrawFaultHook Hook = nullptr;
}

DirectDrawFaultHook SetDirectDrawFaultHook(DirectDrawFaultHook hook) {
    DirectDrawFaultHook previous = Hook;
    Hook = hook;
    return previous;
}

HRESULT InjectedFault(DirectDrawCall call, SurfaceRole role) {
    return Hook == nullptr ? DD_OK : Hook(call, role);
}
