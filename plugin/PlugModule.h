#pragma once

// The DLL's export winampVisGetHeader and the module lookup getModule.

#include "plugin/VisRecords.h"

// The library's only export.
extern "C" __declspec(dllexport) winampVisHeader* __cdecl winampVisGetHeader();

winampVisModule* __cdecl getModule(int which);
