#pragma once

// Where glowmote-render finds its settings when no --settings is given: the XDG data folders.

#include <functional>
#include <string>

// The first glowmote/glowmote.txt that exists under $XDG_DATA_HOME (else ~/.local/share), then
// under each folder of $XDG_DATA_DIRS (else /usr/local/share and /usr/share), as
// `environment` answers for a variable's name (null when unset); empty when there is none.
// Relative folders are ignored, as the XDG base directories ask.
std::string FindDefaultSettingsFile(const std::function<const char*(const char*)>& environment);
