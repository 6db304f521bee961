#pragma once

// Which settings the Audacious plug-in runs on: the user's glowmote.txt or an installed look.

#include "fountain/Settings.h"

#include <string>
#include <vector>

// A ready look: its name (the file's name without ".txt") and its file.
struct LookFile {
    std::string Name;
    std::string Path;
};

// The looks in the looks/ folder of each glowmote data folder (GlowmoteDataFolders), sorted by
// name; where two folders hold a look of one name, the earlier folder's.
std::vector<LookFile> FindInstalledLooks(const std::vector<std::string>& dataFolders);

// The settings of one start, as glowmote-render reads them: the file's values with the
// explainer's warnings, or why it could not be read.
struct SettingsInUse {
    std::string Path; // empty: no file was found, the initial values run
    Settings Values;
    std::vector<std::string> Warnings; // "PATH line N (Setting): warning", as glowmote-render
    std::string Error;                 // not empty: the file cannot be read, nothing runs
};

// `look` empty: the first glowmote.txt of the data folders (the user's own, else the shipped
// one), else the initial values; otherwise the installed look of that name.
SettingsInUse LoadSettingsInUse(const std::string& look,
                                const std::vector<std::string>& dataFolders);

// The first glowmote.txt of the data folders, empty when there is none.
std::string FindSettingsFile(const std::vector<std::string>& dataFolders);
