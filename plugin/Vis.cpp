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
        // A second Init without Quit keeps the window it already has.
        if (PlugDialog == nullptr) {
            PlugDialog = TPlugDialog::Create();
            if (PlugDialog == nullptr) {
                return 1;
            }
        }
        PlugDialog->Show();
        StartFountain(Fountain, Generator, MillisecondsSinceMidnightUtc(), GetTickCount());
        return 0;
    } catch (...) {
        return 1;
    }
}

int __cdecl Render(winampVisModule* module) {
    try {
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
        if (PlugDialog != nullptr) {
            TPlugDialog* dialog = PlugDialog;
            PlugDialog = nullptr;
            dialog->Close();
            delete dialog;
        }
    } catch (...) {
        // The window is forgotten either way; a later Init makes a new one.
    }
}

const FountainState& PluginFountainState() { return Fountain; }
