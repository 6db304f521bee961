#pragma once

// SettingsFailureMessage: the user's message for a settings file that cannot be read.

#include <cstdint>
#include <string>

// The message shown for a settings file that could not be opened, read or closed, from the
// platform's error code: "File not found", "Invalid filename", ..., "I/O error 32".
std::string SettingsFailureMessage(uint32_t errorCode);
