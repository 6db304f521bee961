#pragma once

// What the plug-in's callbacks and its settings page share.

#include "players/audacious/SettingsInUse.h"

#include <string>
#include <vector>

// Where Audacious keeps the choice of settings: "" for the user's glowmote.txt, else a look.
inline constexpr const char* ConfigSection = "glowmote";
inline constexpr const char* LookKey = "look";

// The glowmote data folders of this process's environment.
std::vector<std::string> PluginDataFolders();

// Reads the chosen settings anew and, while the widget exists, starts the fountain on them (or
// shows why it cannot run): the DLL's Init. Returns what was read.
const SettingsInUse& RestartFountain();
// What the last start read.
const SettingsInUse& SettingsOfLastStart();
