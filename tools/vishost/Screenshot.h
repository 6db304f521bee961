#pragma once

// SaveWindowScreenshot: a window's picture as a PNG file.

#include <windows.h>

#include <string>

// Captures what the screen shows inside `window`'s rectangle, frame included, into a PNG file.
bool SaveWindowScreenshot(HWND window, const std::wstring& path, std::string& error);
