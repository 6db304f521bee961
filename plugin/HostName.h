#pragma once

// HostProgramName: the host program's name as the plug-in's boxes show it.

#include <string>
#include <string_view>

// The host program's name as the plug-in's message boxes show it: the executable's file name
// without its directory, cut at the first full stop, every character after the first in lower
// case ("C:\Players\WINAMP.EXE" gives "Winamp").
std::wstring HostProgramName();

// The same rule applied to a given full path.
std::wstring ProgramNameFromPath(std::wstring_view path);
