#pragma once

// The renderer's settings file reader.

#include "fountain/Settings.h"
#include "fountain/SettingsReader.h"
#include "offscreen/Explain.h"

#include <cstdint>
#include <string>

// Reads a settings file with the plug-in's parser into `settings` (each line stored as it ends),
// with each line's account in `details` when given. False with the Windows error code of the
// failure: on Windows the code the platform gives, elsewhere the nearest one (2 for a missing
// file, 3 for a missing directory, 4 for too many open files, 5 for no permission or a directory,
// 32 for a busy file, 30 for an input error, 31 for anything else), so that the message is the
// plug-in's.
// With `raw`, the lines' first bytes are collected there as well.
bool ReadSettingsFile(const std::string& path, Settings& settings, SettingsLineDetails* details,
                      uint32_t& errorCode, SettingsRawLines* raw = nullptr);
