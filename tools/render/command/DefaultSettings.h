#pragma once

// Where glowmote-render finds its settings when no --settings is given: the XDG data folders.

#include <functional>
#include <string>
#include <vector>

// The glowmote folders of the XDG data folders, in the order they are searched:
// $XDG_DATA_HOME/glowmote (else ~/.local/share/glowmote), then each folder of $XDG_DATA_DIRS (else
// /usr/local/share and /usr/share) with /glowmote, as `environment` answers for a variable's name
// (null when unset). Relative folders are left out, as the XDG base directories ask.
std::vector<std::string>
GlowmoteDataFolders(const std::function<const char*(const char*)>& environment);

// The first glowmote.txt that exists in those folders; empty when there is none.
std::string FindDefaultSettingsFile(const std::function<const char*(const char*)>& environment);
