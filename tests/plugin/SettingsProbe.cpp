// A library that reads the settings as the plug-in does and writes what it got to a file:
// "loaded" or "failed", the error code, the message, the path tried and the seven settings.
#include "plugin/SettingsFile.h"
#include "tools/hostkit/Utf8.h"

#include <windows.h>

#include <cstdio>
#include <string>

extern "C" __declspec(dllexport) int __cdecl ProbeLoadSettings(const wchar_t* resultPath) {
    // Values no test file holds, so that every setting left alone shows.
    Settings settings{11, 12, 13, 14, 15, 16, 17};
    SettingsLoadFailure failure;
    const bool loaded = LoadSettings(settings, failure);

    char values[256];
    std::snprintf(values, sizeof values, "%.17g %.17g %.17g %.17g %.17g %.17g %ld\n",
                  settings.Gravity, settings.SizeDecay, settings.BounceDivisor, settings.ColorSpeed,
                  settings.Drift, settings.DriftRate, static_cast<long>(settings.SpriteStyle));
    const std::string report = std::string(loaded ? "loaded\n" : "failed\n") +
                               std::to_string(failure.Code) + "\n" + Utf8(failure.Message) + "\n" +
                               Utf8(failure.Path) + "\n" + values;

    const HANDLE file = CreateFileW(resultPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    DWORD written = 0;
    WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(file);
    return loaded ? 0 : 1;
}
