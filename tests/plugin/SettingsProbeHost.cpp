// A stand-in host program: settings_probe_host LIBRARY RESULT loads the library from wherever it
// lies and lets it read the settings, as a player loads a plug-in.
#include <windows.h>

#include <shellapi.h>

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) {
        return 90;
    }
    const HMODULE library = LoadLibraryW(arguments[1]);
    if (library == nullptr) {
        return 91;
    }
    using Probe = int(__cdecl*)(const wchar_t*);
    const auto probe = reinterpret_cast<Probe>(
        reinterpret_cast<void*>(GetProcAddress(library, "ProbeLoadSettings")));
    if (probe == nullptr) {
        return 92;
    }
    return probe(arguments[2]);
}
