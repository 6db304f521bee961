// The settings page: "my glowmote.txt" or an installed look, the file in use and its warnings.

#include "players/audacious/SettingsPage.h"

#include "players/audacious/PluginRun.h"

#include <libaudcore/runtime.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QWidget>

namespace {

// Builds the page where the user picks a settings file and sees what came of it.
// CreateSettingsPage fills the choice from the data folders, selects the stored look and shows the
// last start's result. A later pick stores the look's name, restarts the fountain and replaces the
// text with the new result. Account words both results, giving the error alone when there is one.
QString Account(const SettingsInUse& settings) {
    if (!settings.Error.empty()) {
        return QString::fromStdString(settings.Error);
    }
    QString text = settings.Path.empty()
                       ? QStringLiteral("No glowmote.txt found: the initial values run.")
                       : QStringLiteral("In use: %1").arg(QString::fromStdString(settings.Path));
    if (settings.Warnings.empty()) {
        return text + QStringLiteral("\nNo warnings.");
    }
    for (const std::string& warning : settings.Warnings) {
        text += QStringLiteral("\nwarning: ") + QString::fromStdString(warning);
    }
    return text;
}

} // namespace

void* CreateSettingsPage() {
    try {
        // The other widgets get the page as parent, so deleting the page deletes them too.
        auto* page = new QWidget;
        auto* layout = new QFormLayout(page);
        auto* choice = new QComboBox(page);
        auto* account = new QLabel(page);
        account->setWordWrap(true);
        account->setTextInteractionFlags(Qt::TextSelectableByMouse);

        const std::vector<std::string> folders = PluginDataFolders();
        const std::string mine = FindSettingsFile(folders);
        choice->addItem(QStringLiteral("my glowmote.txt (%1)")
                            .arg(mine.empty() ? QStringLiteral("none found: the initial values")
                                              : QString::fromStdString(mine)),
                        QString());
        for (const LookFile& look : FindInstalledLooks(folders)) {
            choice->addItem(QString::fromStdString(look.Name), QString::fromStdString(look.Name));
        }
        const QString chosen = QString(aud_get_str(ConfigSection, LookKey));
        // findData gives -1 when the stored look is no longer installed. The first entry is then
        // shown, but the stored name stays until the user picks another.
        const int index = choice->findData(chosen);
        choice->setCurrentIndex(index >= 0 ? index : 0);
        account->setText(Account(SettingsOfLastStart()));

        layout->addRow(QStringLiteral("Settings:"), choice);
        layout->addRow(account);
        // Connected last on purpose: adding the first item and setting the index both change the
        // current index, and would otherwise overwrite the stored look and restart the fountain
        // just by opening the page.
        QObject::connect(choice, qOverload<int>(&QComboBox::currentIndexChanged), page,
                         [choice, account](int) {
                             try {
                                 // RestartFountain is given no look, so the name is stored before
                                 // the call.
                                 aud_set_str(ConfigSection, LookKey,
                                             choice->currentData().toString().toUtf8().constData());
                                 account->setText(Account(RestartFountain()));
                             } catch (...) {
                                 // Nothing may escape into Audacious; the page stays as it was.
                             }
                         });
        return page;
    } catch (...) {
        return nullptr;
    }
}
