// The settings the Audacious plug-in runs on, read with glowmote-render's reader and explainer.

#include "players/audacious/SettingsInUse.h"

#include "offscreen/Explain.h"
#include "tools/render/command/SettingsFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Decides which settings file a start uses and turns it into values with warnings, or an error.
// LoadSettingsInUse sends an empty look name to FindSettingsFile and matches any other against the
// list from FindInstalledLooks; the path found is then read and explained. Both searches go
// through the folders in the given order, so an earlier folder wins. No results are kept between
// calls, so each call searches the disk afresh.
std::vector<LookFile> FindInstalledLooks(const std::vector<std::string>& dataFolders) {
    std::vector<LookFile> looks;
    for (const std::string& folder : dataFolders) {
        std::error_code error;
        // A folder that is missing or cannot be looked into holds no looks.
        for (fs::directory_iterator entry(fs::path(folder) / "looks", error), end;
             !error && entry != end; entry.increment(error)) {
            const fs::path& path = entry->path();
            std::error_code typeError;
            // The extension must match exactly, so "calm.TXT" is passed over. A failed type check
            // counts as not a regular file; its code stays out of `error`, which would end the
            // loop over this folder.
            if (path.extension() != ".txt" || !fs::is_regular_file(path, typeError)) {
                continue;
            }
            const std::string name = path.stem().string();
            const bool known = std::any_of(looks.begin(), looks.end(),
                                           [&](const LookFile& look) { return look.Name == name; });
            if (!known) {
                looks.push_back({name, path.string()});
            }
        }
    }
    // Directory order is unspecified, so sorting waits until duplicates are settled by folder
    // order. Names compare by character code: "Zoo" comes before "apple".
    std::sort(looks.begin(), looks.end(),
              [](const LookFile& a, const LookFile& b) { return a.Name < b.Name; });
    return looks;
}

std::string FindSettingsFile(const std::vector<std::string>& dataFolders) {
    for (const std::string& folder : dataFolders) {
        const fs::path candidate = fs::path(folder) / "glowmote.txt";
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            return candidate.string();
        }
    }
    return {};
}

SettingsInUse LoadSettingsInUse(const std::string& look,
                                const std::vector<std::string>& dataFolders) {
    SettingsInUse result;
    if (look.empty()) {
        result.Path = FindSettingsFile(dataFolders);
        // Path and Error both stay empty here, which tells the caller that the initial values run.
        if (result.Path.empty()) {
            return result;
        }
    } else {
        // Names in the list are unique, so at most one entry matches.
        for (const LookFile& file : FindInstalledLooks(dataFolders)) {
            if (file.Name == look) {
                result.Path = file.Path;
            }
        }
        if (result.Path.empty()) {
            result.Error = "the look \"" + look + "\" is not installed";
            return result;
        }
    }
    SettingsLineDetails details;
    SettingsRawLines raw;
    SettingsFileError failure;
    if (!ReadSettingsFile(result.Path, result.Values, &details, failure, &raw)) {
        result.Error =
            "cannot read settings file " + result.Path + ": " + SettingsFileErrorText(failure);
        return result;
    }
    // A line with two warnings gives two entries with the same prefix.
    for (const ExplainedLine& line : ExplainSettingsLines(details, raw)) {
        for (const std::string& warning : line.Warnings) {
            result.Warnings.push_back(result.Path + " line " + std::to_string(line.Number) + " (" +
                                      line.Setting + "): " + warning);
        }
    }
    return result;
}
