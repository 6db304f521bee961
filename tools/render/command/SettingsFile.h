#pragma once

// The renderer's settings file reader.

#include "fountain/Settings.h"
#include "fountain/SettingsReader.h"
#include "offscreen/Explain.h"

#include <cstdint>
#include <string>

// Why a settings file could not be read: the Windows error code, whose message is the plug-in's
// (on Windows the code the platform gives, elsewhere the nearest one: 2 for a missing file, 3 for
// a missing directory, 4 for too many open files, 5 for no permission or a directory, 32 for a
// busy file, 30 for an input error, 31 for anything else), and the cause in the platform's words.
// A path that is not a regular file (a FIFO, a device) is refused with code 0 and the cause only:
// it may never end.
struct SettingsFileError {
    uint32_t Code = 0;
    std::string Cause;
};

// The line for the user: the plug-in's message, with the cause in words after a numbered one
// ("I/O error 31: Too many levels of symbolic links").
std::string SettingsFileErrorText(const SettingsFileError& error);

// Reads a settings file with the plug-in's parser into `settings` (each line stored as it ends),
// with each line's account in `details` when given. With `raw`, the lines' first bytes are
// collected there as well.
bool ReadSettingsFile(const std::string& path, Settings& settings, SettingsLineDetails* details,
                      SettingsFileError& error, SettingsRawLines* raw = nullptr);
