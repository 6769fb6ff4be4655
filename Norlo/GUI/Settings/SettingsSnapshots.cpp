// The settings views of the snapshot catalogue: the rows of the settings area.
#include <any>
#include <memory>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"
#include "Norlo/GUI/Settings/HelperActions.h"
#include "Norlo/GUI/Settings/SettingsSnapshots.h"
#include "Norlo/GUI/Settings/SettingsView.h"

namespace norlo {

namespace {

// The band-off settings the dropdown panel shots share; made here when no panel shot came first.
std::shared_ptr<AppSettings> dropdownSettings(SnapshotPass& pass) {
    auto make = [&pass] {
        auto settings = SnapshotFixtures::ephemeralSettings(pass);
        settings->setNotchWidget(false);
        return settings;
    };
    try {
        return pass.reuse<AppSettings>("dropdown settings", make);
    } catch (const std::bad_any_cast&) {
        // Another area keeps the object under a type of its own.
        return make();
    }
}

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
        shot.view = settingsView(pass, dropdownSettings(pass).get(), std::nullopt, 2);
    } else if (row.view == "settings" || row.view == "settings-helper-failed") {
        // The user's own settings.
        const int fans = row.variant.empty() ? 2 : std::stoi(row.variant);
        std::optional<QString> failure;
        if (row.view == "settings-helper-failed") {
            failure = QString::fromStdString(SnapshotFixtures::helperFailureText());
        }
        shot.view = settingsView(pass, &AppSettings::shared(), failure, fans);
    }
    return shot;
}

} // namespace norlo
