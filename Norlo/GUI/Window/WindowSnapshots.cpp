// The main-window views of the snapshot catalogue: the rows of the window area, and the window's root
// view that other areas' window shots draw.
#include "Norlo/GUI/Identity/SnapshotFactories.h"

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/WindowModelFixture.h"

namespace norlo {

namespace {

std::optional<ControlAvailability> availabilityNamed(const std::string& raw) {
    for (auto a :
         {ControlAvailability::available, ControlAvailability::needsHelper, ControlAvailability::helperSilent,
          ControlAvailability::helperStale, ControlAvailability::refused}) {
        if (toString(a) == raw) {
            return a;
        }
    }
    return std::nullopt;
}

SnapshotShot windowOn(WindowModelFixture fixture, SheetModel::WindowScreen screen, SnapshotPass& pass,
                      std::optional<ControlAvailability> availability = std::nullopt) {
    std::shared_ptr<SheetModel> model = fixture.make(&pass.scratchDefaults());
    pass.keep(model);
    model->setWindowNav(screen);
    if (availability) {
        model->setPinnedAvailability(*availability);
        model->setControlAvailability(*availability);
    }
    SnapshotShot shot;
    shot.view = windowRootView(*model, pass);
    shot.windowModel = model;
    return shot;
}

} // namespace

std::unique_ptr<QWidget> windowRootView(SheetModel& model, SnapshotPass& pass) {
    auto view = std::make_unique<AppWindowView>(model, AppSettings::shared());
    view->setForcedTheme(pass.theme());
    view->resize(int(SnapshotCatalogue::windowWidth), int(SnapshotCatalogue::windowHeight));
    return view;
}

SnapshotShot windowSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    using WS = SheetModel::WindowScreen;
    if (row.view == "window-screen") {
        auto screen = windowScreenFromRaw(std::atoi(row.variant.c_str()));
        if (screen) {
            return windowOn({}, *screen, pass);
        }
    } else if (row.view == "window-sensors-many") {
        WindowModelFixture dense;
        dense.denseSensors = true;
        return windowOn(dense, WS::sensors, pass);
    } else if (row.view == "window-fan-count") {
        WindowModelFixture fixture;
        fixture.fans = std::atoi(row.variant.c_str());
        return windowOn(fixture, WS::overview, pass);
    } else if (row.view == "window-fans-availability") {
        if (auto availability = availabilityNamed(row.variant)) {
            return windowOn({}, WS::fans, pass, availability);
        }
    }
    return {};
}

} // namespace norlo
