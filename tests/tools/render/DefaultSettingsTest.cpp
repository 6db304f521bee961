// Where the renderer looks for its settings when none are named: the XDG data folders, in order.

#include "tools/render/command/DefaultSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Four data folders under a temporary root; `home`, `data`, `local` and `usr` each hold a
// glowmote/glowmote.txt, `empty` holds nothing.
class DefaultSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root =
            fs::temp_directory_path() / ("glowmote-default-settings-" + std::to_string(getpid()));
        fs::remove_all(root);
        for (const char* folder : {"home/.local/share", "data", "local", "usr"}) {
            fs::create_directories(root / folder / "glowmote");
            std::ofstream(root / folder / "glowmote" / "glowmote.txt") << "0.2\n";
        }
        fs::create_directories(root / "empty");
    }
    void TearDown() override { fs::remove_all(root); }

    std::string Find(const std::map<std::string, std::string>& variables) const {
        return FindDefaultSettingsFile([&](const char* name) -> const char* {
            const auto found = variables.find(name);
            return found == variables.end() ? nullptr : found->second.c_str();
        });
    }
    std::string In(const std::string& folder) const {
        return (root / folder / "glowmote" / "glowmote.txt").string();
    }

    fs::path root;
};

TEST_F(DefaultSettingsTest, TakesTheFirstFolderThatHoldsTheFile) {
    const std::string home = (root / "home").string();
    const std::string r = root.string();
    struct Case {
        std::map<std::string, std::string> Variables;
        std::string Expected; // a folder under root, or empty for none
    };
    const Case cases[] = {
        // The user's own folder first, under HOME unless XDG_DATA_HOME names another.
        {{{"HOME", home}, {"XDG_DATA_DIRS", r + "/usr"}}, "home/.local/share"},
        {{{"HOME", home}, {"XDG_DATA_HOME", r + "/data"}, {"XDG_DATA_DIRS", r + "/usr"}}, "data"},
        // An empty XDG_DATA_HOME is unset; a relative one is ignored, not taken from the
        // current folder, and the default under HOME takes its place.
        {{{"HOME", home}, {"XDG_DATA_HOME", ""}}, "home/.local/share"},
        {{{"HOME", home}, {"XDG_DATA_HOME", "data"}, {"XDG_DATA_DIRS", r + "/usr"}},
         "home/.local/share"},
        {{{"HOME", r + "/empty"}, {"XDG_DATA_HOME", "data"}, {"XDG_DATA_DIRS", r + "/usr"}}, "usr"},
        // Then the system's folders in their order, passing over those without the file and
        // relative or empty entries.
        {{{"HOME", r + "/empty"},
          {"XDG_DATA_DIRS", r + "/empty::usr:" + r + "/local:" + r + "/usr"}},
         "local"},
        {{{"XDG_DATA_HOME", r + "/empty"}, {"XDG_DATA_DIRS", r + "/empty"}}, ""},
        // A settings folder with no file in it is no settings file.
        {{{"XDG_DATA_HOME", r + "/data/glowmote"}, {"XDG_DATA_DIRS", r + "/empty"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Variables.count("XDG_DATA_DIRS") ? c.Variables.at("XDG_DATA_DIRS") : "-");
        EXPECT_EQ(Find(c.Variables), c.Expected.empty() ? "" : In(c.Expected));
    }
}

TEST_F(DefaultSettingsTest, ADirectoryNamedLikeTheFileIsPassedOver) {
    fs::remove(root / "local" / "glowmote" / "glowmote.txt");
    fs::create_directories(root / "local" / "glowmote" / "glowmote.txt");
    EXPECT_EQ(Find({{"XDG_DATA_HOME", (root / "empty").string()},
                    {"XDG_DATA_DIRS", (root / "local").string() + ":" + (root / "usr").string()}}),
              In("usr"));
}

} // namespace
