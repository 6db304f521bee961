#pragma once

// ExeDirectory: the running test program's folder.

#include <windows.h>

#include <string>

// The folder of the running test program, ending in a backslash: where its player-style Plugins
// folder lies.
inline std::wstring ExeDirectory() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path, n);
    return text.substr(0, text.find_last_of(L'\\') + 1);
}
