// The plug-in's callbacks and its settings page, with Audacious's own configuration: the page
// lists "my glowmote.txt" with its path and the installed looks, a choice is kept and restarts
// the fountain with the explainer's warnings shown, and a look that is gone shows its error in
// the widget in place of the fountain.

#include "players/audacious/FountainWidget.h"
#include "players/audacious/GlowmotePlugin.h"
#include "players/audacious/PluginRun.h"
#include "players/audacious/SettingsPage.h"

#include <libaudcore/runtime.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PluginPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("glowmote-page-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "usr" / "glowmote" / "looks");
        fs::create_directories(root / "home");
        Write(root / "usr" / "glowmote" / "glowmote.txt", "0.2\n1.5\n1.4\n1.0\n0.0\n0.1\n2\n");
        Write(root / "usr" / "glowmote" / "looks" / "rain.txt", "0.15\n0.6\n10\n0.3\n0\n0.8\n1\n");
        Write(root / "usr" / "glowmote" / "looks" / "embers.txt", "0.05\tgravity\n");
        setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "usr").c_str(), 1);
        ASSERT_TRUE(aud_plugin_instance.init());
        aud_set_str(ConfigSection, LookKey, "");
    }
    void TearDown() override {
        aud_plugin_instance.cleanup();
        fs::remove_all(root);
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path Shipped() const { return root / "usr" / "glowmote" / "glowmote.txt"; }

    fs::path root;
};

TEST_F(PluginPageTest, ListsTheFileInUseAndTheLooksAndRestartsOnAChoice) {
    auto* widget = static_cast<FountainWidget*>(aud_plugin_instance.get_qt_widget());
    ASSERT_NE(widget, nullptr);
    std::unique_ptr<QWidget> owner(widget);
    EXPECT_FALSE(widget->ShowsError());
    EXPECT_EQ(SettingsOfLastStart().Path, Shipped().string());

    std::unique_ptr<QWidget> page(static_cast<QWidget*>(CreateSettingsPage()));
    ASSERT_NE(page, nullptr);
    auto* choice = page->findChild<QComboBox*>();
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->itemText(0),
              QString("my glowmote.txt (%1)").arg(QString::fromStdString(Shipped().string())));
    EXPECT_EQ(choice->itemText(1), "embers");
    EXPECT_EQ(choice->itemText(2), "rain");
    EXPECT_EQ(choice->currentIndex(), 0);

    choice->setCurrentIndex(1);
    EXPECT_EQ(std::string(aud_get_str(ConfigSection, LookKey)), "embers");
    EXPECT_EQ(SettingsOfLastStart().Values.Gravity, 5); // the tab spoils 0.05
    ASSERT_FALSE(SettingsOfLastStart().Warnings.empty());
    bool warned = false;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        warned = warned ||
                 label->text().contains("warning: " +
                                        QString::fromStdString(SettingsOfLastStart().Warnings[0]));
    }
    EXPECT_TRUE(warned);
    EXPECT_FALSE(widget->ShowsError());

    // A page opened later shows the choice kept.
    std::unique_ptr<QWidget> again(static_cast<QWidget*>(CreateSettingsPage()));
    EXPECT_EQ(again->findChild<QComboBox*>()->currentText(), "embers");
}

TEST_F(PluginPageTest, ALookThatIsGoneShowsItsErrorInTheWidget) {
    aud_set_str(ConfigSection, LookKey, "gone");
    auto* widget = static_cast<FountainWidget*>(aud_plugin_instance.get_qt_widget());
    ASSERT_NE(widget, nullptr);
    std::unique_ptr<QWidget> owner(widget);
    EXPECT_TRUE(widget->ShowsError());
    EXPECT_EQ(SettingsOfLastStart().Error, "the look \"gone\" is not installed");
    // The level still arrives, and nothing breaks, while no fountain runs.
    const float pcm[1024] = {};
    aud_plugin_instance.render_multi_pcm(pcm, 2);
    aud_plugin_instance.clear();
}

} // namespace
