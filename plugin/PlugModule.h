#pragma once

#include "plugin/VisRecords.h"

// The library's only export.
extern "C" __declspec(dllexport) winampVisHeader* __cdecl winampVisGetHeader();

winampVisModule* __cdecl getModule(int which);
