// The search of the XDG data folders for the default settings file.

#include "tools/render/command/DefaultSettings.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view GlowmoteUnderData = "glowmote";

// An unset or empty variable takes its default.
std::string ValueOr(const char* value, std::string_view fallback) {
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

} // namespace

std::vector<std::string>
GlowmoteDataFolders(const std::function<const char*(const char*)>& environment) {
    std::vector<std::string> folders;
    const char* home = environment("HOME");
    const char* dataHome = environment("XDG_DATA_HOME");
    // A relative value is ignored, as the XDG rules say, and the default takes its place.
    if (dataHome != nullptr && *dataHome == '/') {
        folders.emplace_back(dataHome);
    } else if (home != nullptr && *home != '\0') {
        folders.push_back(std::string(home) + "/.local/share");
    }
    const std::string dataDirs =
        ValueOr(environment("XDG_DATA_DIRS"), "/usr/local/share:/usr/share");
    for (size_t start = 0; start <= dataDirs.size();) {
        const size_t colon = std::min(dataDirs.find(':', start), dataDirs.size());
        folders.push_back(dataDirs.substr(start, colon - start));
        start = colon + 1;
    }
    std::vector<std::string> glowmoteFolders;
    for (const std::string& folder : folders) {
        if (!folder.empty() && folder[0] == '/') {
            glowmoteFolders.push_back((std::filesystem::path(folder) / GlowmoteUnderData).string());
        }
    }
    return glowmoteFolders;
}

std::string FindDefaultSettingsFile(const std::function<const char*(const char*)>& environment) {
    for (const std::string& folder : GlowmoteDataFolders(environment)) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / "glowmote.txt";
        std::error_code error;
        // A folder that cannot be looked into is passed over, as a missing one is.
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate.string();
        }
    }
    return {};
}
