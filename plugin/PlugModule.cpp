// The DLL's export winampVisGetHeader, its header and module records, and DllMain.

#include "plugin/PlugModule.h"

#include "plugin/PlugForm.h"
#include "plugin/Vis.h"

namespace {

winampVisModule Module0 = {
    "gLoWmoTE", // description
    nullptr,    // hwndParent
    nullptr,    // hDllInstance
    0,          // sRate
    0,          // nCh
    30,         // latencyMs
    0,          // delayMs
    0,          // spectrumNch
    2,          // waveformNch
    {},         // spectrumData
    {},         // waveformData
    Config,     Init, Render, Quit,
    nullptr, // userData
};

winampVisHeader Header = {0x101, "Zib_qwTs gLoWmoTE", getModule};

} // namespace

winampVisModule* __cdecl getModule(int which) {
    return which == 0 ? &Module0 : nullptr;
}

extern "C" winampVisHeader* __cdecl winampVisGetHeader() {
    return &Header;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // At process exit (reserved non-null) other threads are gone and the window class goes with
    // the process; only a real FreeLibrary needs the class removed so that a reload can register
    // it again.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        UnregisterPlugDialogClass();
    }
    return TRUE;
}
