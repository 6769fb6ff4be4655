// The settings views of the snapshot catalogue: the rows of the settings area.
#include <memory>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Identity/SnapshotFactories.h"
#include "Norlo/GUI/Settings/HelperActions.h"
#include "Norlo/GUI/Settings/SettingsView.h"

namespace norlo {

namespace {

// What a helper that was installed but never answered leaves behind: the installer's sentence and the
// last line of the helper's log.
const char* const demoHelperFailure =
    "The helper was installed, but it is not answering. Fan control is still off.\n\n"
    "norlo-helper: listening on /var/run/norlo-helper.sock for uid 501, 2 fans  \u00d74";

// A still picture: the helper is never asked, so the row shows the state a fresh screen starts in.
std::shared_ptr<HelperActions> stillHelper(SnapshotPass& pass) {
    return pass.reuse<HelperActions>("settings helper", [] {
        HelperActions::Backend backend;
        backend.status = [] { return HelperStatus::notInstalled; };
        return std::make_shared<HelperActions>(backend);
    });
}

std::unique_ptr<QWidget> settingsView(SnapshotPass& pass, AppSettings* settings,
                                      const std::optional<QString>& failure, int fans) {
    SettingsView::Environment env = SettingsView::Environment::current();
    env.snapshotMode = true;
    env.helper = stillHelper(pass).get();
    const Theme* theme = &pass.theme();
    env.theme = [theme]() -> const Theme& { return *theme; };
    auto view = std::make_unique<SettingsView>(true, settings, failure, fans, env);
    view->resize(view->sizeHint());
    return view;
}

} // namespace

SnapshotShot settingsSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    SnapshotShot shot;
    if (row.view == "settings-nonotch") {
        // Ephemeral settings with the band off, as the dropdown panel shots use.
        auto settings = std::make_shared<AppSettings>(pass.scratchDefaults(), SettingsPlatform{}, true);
        settings->setNotchWidget(false);
        pass.keep(settings);
        shot.view = settingsView(pass, settings.get(), std::nullopt, 2);
    } else if (row.view == "settings" || row.view == "settings-helper-failed") {
        // The user's own settings.
        const int fans = row.variant.empty() ? 2 : std::stoi(row.variant);
        std::optional<QString> failure;
        if (row.view == "settings-helper-failed") {
            failure = QString::fromUtf8(demoHelperFailure);
        }
        shot.view = settingsView(pass, &AppSettings::shared(), failure, fans);
    }
    return shot;
}

} // namespace norlo
