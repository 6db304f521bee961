#pragma once

// The plug-in's settings file: its path beside the host's executable, reading it, failures.

#include "fountain/Settings.h"

#include <cstdint>
#include <string>
#include <string_view>

// Why the settings file could not be read: the platform's error code, the message for the user
// and the full path that was tried.
struct SettingsLoadFailure {
    uint32_t Code = 0;
    std::wstring Message;
    std::wstring Path;
};

// The characters of path up to and including its last backslash.
std::wstring DirectoryPart(std::wstring_view path);

// glowmote.txt in the Plugins folder beside the given executable.
std::wstring SettingsPathFor(std::wstring_view hostPath);

// Opens, reads and closes the file at path, storing each of its first seven lines into settings as
// soon as it is read. On a failure to open nothing is stored; on a failure to read, the lines
// before the one being read are.
bool ReadSettingsFile(const std::wstring& path, Settings& settings,
                      SettingsLoadFailure& failure) noexcept;

// Reads glowmote.txt from the Plugins folder beside the host program's executable (the process's
// main module, wherever this library lies).
bool LoadSettings(Settings& settings, SettingsLoadFailure& failure) noexcept;
