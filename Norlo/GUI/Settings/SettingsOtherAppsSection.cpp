// The FROM OTHER APPS section: the switch that lets the command line and norlo:// links in, two example
// commands, and putting `norlo` on the shell's search path.
#include <QHBoxLayout>
#include <QLabel>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/QtText.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/CopyButton.h"
#include "Norlo/GUI/Settings/SettingsRow.h"
#include "Norlo/GUI/Settings/SettingsSection.h"
#include "Norlo/GUI/Settings/SettingsView.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {
constexpr double pathFontSize = 11;
} // namespace

void SettingsView::buildOtherApps() {
    AppSettings& s = *settings_;
    auto* section = group(toQString(L("FROM OTHER APPS")));
    section->addRow(toggleRow(
        toQString(L("Control from other apps")),
        toQString(L("Let scripts, launchers and other apps boost the fans, hold a speed, or apply a preset. "
                    "Only processes running as you can connect, and every command hands the fans back "
                    "when it runs out.")),
        [&s] { return s.remoteControl(); }, [&s](bool on) { s.setRemoteControl(on); }, true));
    section->addRow(copyRow(toQString(L("In a terminal")), QStringLiteral("norlo boost --for 5s")));
    // Quoted: an unquoted "?" is a pattern to the shell.
    section->addRow(copyRow(toQString(L("From a launcher or script")),
                            QStringLiteral("xdg-open 'norlo://boost?for=5s'")));

    auto* control = new QWidget;
    auto* line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    auto* path = new QLabel(control);
    path->setObjectName("linkedPath");
    path->setTextFormat(Qt::PlainText);
    path->setFont(Fonts::mono(pathFontSize));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* copy = new CopyButton(QString(), toQString(L("Copy install command")), control);
    line->addWidget(path);
    line->addWidget(copy);
    auto* install = rowShell(QString(), QString(), false, control);
    install->setObjectName("installRow");
    section->addRow(install);
    refreshers_.push_back([this, install, path, copy](const Theme& t) {
        // Looked up on every redraw, so a link made in a terminal shows the next time.
        auto linked = CommandLink::linkedCommandPath(environment_.commandFolders, environment_.probe);
        if (linked) {
            install->setTitle(toQString(L("norlo is on your PATH")));
            install->setNote(toQString(L("Installed from a package? It is kept up to date for you.")));
            path->setText(toQString(*linked));
        } else {
            install->setTitle(toQString(L("norlo is not on your PATH yet")));
            install->setNote(toQString(L("Run this once in a terminal, then norlo works from anywhere.")));
            copy->setTextToCopy(toQString(CommandLink::installCommand(
                environment_.executablePath, environment_.commandFolders, environment_.probe)));
        }
        path->setVisible(linked.has_value());
        copy->setVisible(!linked.has_value());
        setLabelColor(path, t.textSecondary);
    });
}

} // namespace norlo
