#pragma once

// Loading a visualization plug-in as a player does: the library, its one export and the records
// it hands out, checked before anything is called through them.

#include "plugin/VisRecords.h"

#include <windows.h>

#include <string>

// The header the library's winampVisGetHeader returns; null when it has no such export.
winampVisHeader* VisHeaderOf(HMODULE library);

struct LoadedPlugin {
    HMODULE Library = nullptr;
    winampVisHeader* Header = nullptr;
    winampVisModule* Module = nullptr; // module 0, its hDllInstance set to the library
};

// Loads the library at `path` and reads its header and module 0. On failure the library is freed
// again and `error` says what was missing ("cannot load PATH (error N)", ...).
bool LoadPlugin(const std::wstring& path, LoadedPlugin& plugin, std::string& error);
