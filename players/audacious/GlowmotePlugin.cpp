// The Audacious visualization plug-in: the records Audacious reads, its callbacks, and the one
// fountain they share.

#include "players/audacious/GlowmotePlugin.h"

#include "players/audacious/FountainRun.h"
#include "players/audacious/FountainWidget.h"
#include "players/audacious/PcmLevel.h"
#include "players/audacious/PluginRun.h"
#include "players/audacious/SettingsPage.h"
#include "tools/render/command/DefaultSettings.h"

#include <libaudcore/preferences.h>
#include <libaudcore/runtime.h>

#include <QPointer>

#include <cstdlib>
#include <memory>

namespace {

constexpr char AboutText[] =
    "gLoWmoTE is made by zIb (zib@example.invalid) and grew from the visualization plug-in "
    "template by its author (template-author@example.invalid).\n\n"
    "To configure this plug-in edit the file glowmote.txt: your own copy in "
    "~/.local/share/glowmote/glowmote.txt (start from /usr/share/glowmote/glowmote.txt), or "
    "choose a ready look in the plug-in's settings. See glowmote-readme.txt there for detail!";

const PreferencesWidget PageWidgets[] = {WidgetCustomQt(CreateSettingsPage)};
const PluginPreferences Preferences = {{PageWidgets}, nullptr, nullptr, nullptr};
constexpr PluginInfo Info = {"gLoWmoTE", nullptr, AboutText, &Preferences, PluginQtOnly};
constexpr const char* const Defaults[] = {LookKey, "", nullptr};

// The state the plug-in interface forces, as the DLL's: one fountain for the library, made at the
// first start and kept until the library is unloaded, and the widget while Audacious shows it.
std::unique_ptr<FountainRun> Fountain;
QPointer<FountainWidget> Widget;
SettingsInUse LastStart;

FountainRun& TheFountain() {
    if (!Fountain) {
        Fountain = std::make_unique<FountainRun>();
    }
    return *Fountain;
}

} // namespace

std::vector<std::string> PluginDataFolders() {
    return GlowmoteDataFolders([](const char* name) { return std::getenv(name); });
}

const SettingsInUse& RestartFountain() {
    LastStart =
        LoadSettingsInUse(std::string(aud_get_str(ConfigSection, LookKey)), PluginDataFolders());
    for (const std::string& warning : LastStart.Warnings) {
        AUDWARN("gLoWmoTE: warning: %s\n", warning.c_str());
    }
    if (!Widget) {
        return LastStart;
    }
    if (!LastStart.Error.empty()) {
        AUDERR("gLoWmoTE: %s\n", LastStart.Error.c_str());
        Widget->ShowError(
            QStringLiteral("gLoWmoTE: %1\n\nThe fountain does not run; the music "
                           "goes on. Choose other settings in the plug-in's settings.")
                .arg(QString::fromStdString(LastStart.Error)));
        return LastStart;
    }
    TheFountain().Start(LastStart.Values, TimeOfDaySeed(), FrameClockTick());
    Widget->ShowFountain();
    return LastStart;
}

const SettingsInUse& SettingsOfLastStart() {
    return LastStart;
}

GlowmotePlugin::GlowmotePlugin() : VisPlugin(Info, Visualizer::MultiPCM) {}

bool GlowmotePlugin::init() {
    try {
        aud_config_set_defaults(ConfigSection, Defaults);
        return true;
    } catch (...) {
        return false;
    }
}

void GlowmotePlugin::cleanup() {
    // Audacious takes the docked widget away before this; one left over goes now, before the
    // fountain it draws.
    try {
        delete Widget.data();
    } catch (...) {
    }
}

void* GlowmotePlugin::get_qt_widget() {
    try {
        delete Widget.data();
        Widget = new FountainWidget(TheFountain(), true);
        RestartFountain();
        return Widget.data();
    } catch (...) {
        return nullptr;
    }
}

void GlowmotePlugin::render_multi_pcm(const float* pcm, int channels) {
    try {
        TheFountain().SetLevelSample(PcmLevelSample(pcm, channels, PcmFrames));
    } catch (...) {
    }
}

GlowmotePlugin aud_plugin_instance;
