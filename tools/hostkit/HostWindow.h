#pragma once

// The player's own main window, which a player hands the plug-in as hwndParent. Never shown.

#include <windows.h>

HWND CreateHostWindow();
