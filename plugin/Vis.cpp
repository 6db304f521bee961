// The module's callbacks Config, Init, Render and Quit, and the state they share.

#include "plugin/Vis.h"

#include "fountain/FountainState.h"
#include "fountain/FrameStep.h"
#include "fountain/Random.h"
#include "fountain/Settings.h"
#include "plugin/HostName.h"
#include "plugin/PlugForm.h"
#include "plugin/SettingsFile.h"

#include <string>

const wchar_t* const AboutText =
    L"gLoWmoTE is made by zIb (zib@example.invalid) and grew from the visualization plug-in "
    L"template by its author (template-author@example.invalid)."
    L"To configure this Plugin use the file \"glowmote.txt\".See glowmote-readme.txt for detail!";

namespace {

// The state the plug-in interface forces: one set for the library, zero at load but for the
// settings' initial values.
Settings CurrentSettings;
FountainState Fountain;
RandomGenerator Generator;
TPlugDialog* PlugDialog = nullptr;

// Some hosts call Render on their audio thread while Init and Quit run on the thread that owns the
// window. The lock keeps a frame from using a window that Quit is taking away; nothing on the
// window's thread takes it, so it cannot deadlock with the window's own messages.
struct CriticalSection {
    CRITICAL_SECTION Section;
    CriticalSection() { InitializeCriticalSection(&Section); }
    ~CriticalSection() { DeleteCriticalSection(&Section); }
};
CriticalSection DialogLock;

class DialogGuard {
  public:
    DialogGuard() { EnterCriticalSection(&DialogLock.Section); }
    ~DialogGuard() { LeaveCriticalSection(&DialogLock.Section); }
    DialogGuard(const DialogGuard&) = delete;
    DialogGuard& operator=(const DialogGuard&) = delete;
};

constexpr size_t LevelChannel = 0;
constexpr size_t LevelSampleIndex = 575;

uint32_t MillisecondsSinceMidnightUtc() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
}

void ShowSettingsFailure(const SettingsLoadFailure& failure) {
    const std::wstring text = failure.Message + L"\n" + failure.Path;
    MessageBoxW(nullptr, text.c_str(), HostProgramName().c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

} // namespace

void __cdecl Config(winampVisModule*) {
    try {
        MessageBoxW(nullptr, AboutText, HostProgramName().c_str(),
                    MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
    } catch (...) {
        // Only an out-of-memory building the title can get here; the box is then not shown.
    }
}

int __cdecl Init(winampVisModule*) {
    try {
        SettingsLoadFailure failure;
        if (!LoadSettings(CurrentSettings, failure)) {
            ShowSettingsFailure(failure);
            return 1;
        }
        // A second Init without Quit keeps the window it already has. Only Init and Quit, on one
        // thread, change PlugDialog, so this thread may read it without the lock.
        if (PlugDialog == nullptr) {
            TPlugDialog* dialog = TPlugDialog::Create();
            if (dialog == nullptr) {
                return 1;
            }
            DialogGuard guard;
            PlugDialog = dialog;
        }
        PlugDialog->Show();
        DialogGuard guard;
        StartFountain(Fountain, Generator, MillisecondsSinceMidnightUtc(), GetTickCount());
        return 0;
    } catch (...) {
        return 1;
    }
}

int __cdecl Render(winampVisModule* module) {
    try {
        DialogGuard guard;
        if (PlugDialog == nullptr || module == nullptr) {
            return 0;
        }
        FrameStep(Fountain, CurrentSettings, Generator, GetTickCount(),
                  module->waveformData[LevelChannel][LevelSampleIndex], PlugDialog->Canvas());
    } catch (...) {
        // Nothing in a frame is worth taking the host down for; the next frame starts afresh.
    }
    return 0;
}

void __cdecl Quit(winampVisModule*) {
    try {
        TPlugDialog* dialog = nullptr;
        {
            DialogGuard guard;
            dialog = PlugDialog;
            PlugDialog = nullptr;
        }
        if (dialog != nullptr) {
            dialog->Close();
            delete dialog;
        }
    } catch (...) {
        // The window is forgotten either way; a later Init makes a new one.
    }
}

const FountainState& PluginFountainState() {
    return Fountain;
}
