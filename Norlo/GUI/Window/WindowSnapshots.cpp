// The main-window views of the snapshot catalogue: the rows of the window area, and the window's root
// view that other areas' window shots draw.
#include "Norlo/GUI/Window/WindowSnapshots.h"

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"
#include "Norlo/GUI/Kit/Snapshots/WindowModelFixture.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "NorloCore/SpinUp.h"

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

// A steady model refreshed as often as the row's set-up says.
WindowModelFixture refreshed(int times) {
    WindowModelFixture fixture;
    fixture.polls = times;
    return fixture;
}

SnapshotShot windowShot(std::shared_ptr<SheetModel> model, SheetModel::WindowScreen screen,
                        SnapshotPass& pass) {
    model->setWindowNav(screen);
    SnapshotShot shot;
    shot.view = windowRootView(*model, pass);
    shot.windowModel = std::move(model);
    return shot;
}

SnapshotShot windowOn(const WindowModelFixture& fixture, SheetModel::WindowScreen screen, SnapshotPass& pass,
                      std::optional<ControlAvailability> availability = std::nullopt) {
    std::shared_ptr<SheetModel> model = fixture.make(&pass.scratchDefaults());
    pass.keep(model);
    if (availability) {
        model->setPinnedAvailability(*availability);
        model->setControlAvailability(*availability);
    }
    return windowShot(std::move(model), screen, pass);
}

// A bound far above the few refreshes the simulated fans take to reach a held speed from idle.
constexpr int maxRefreshesToSpeed = 40;

// The fans screen with the fans held in a mode since before the refreshes, so the speeds show it.
SnapshotShot fansHeldIn(SheetModel::Mode mode, WindowModelFixture fixture, SnapshotPass& pass) {
    fixture.modelOnFixtureClock = true;
    fixture.settledDisplay = true;
    // The refreshes come after the spin-up watch's patience, so a fan that never turned counts as failed
    // rather than waking; and only as many as the simulated fans take to reach the speeds they hold.
    fixture.secondsBeforePolls = SpinUp::patience + 1;
    fixture.polls = maxRefreshesToSpeed;
    fixture.pollsUntil = [](const SheetModel& model) {
        const auto& readings = model.lastRawRPMs();
        for (std::size_t i = 0; i < model.fanModes().size() && i < readings.size(); ++i) {
            if (model.fanModes()[i] == SheetModel::Mode::constant && !model.isFanFailed(int(i)) &&
                i < model.fanTargets().size() && readings[i] != model.fanTargets()[i]) {
                return false;
            }
        }
        return true;
    };
    fixture.beforePolls = [mode](SheetModel& model) {
        model.setLinkedFans(true);
        model.setGlobalMode(mode);
    };
    return windowOn(fixture, SheetModel::WindowScreen::fans, pass);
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
            return windowOn(refreshed(1), *screen, pass);
        }
    } else if (row.view == "window-sensors-many") {
        WindowModelFixture dense = refreshed(2);
        dense.denseSensors = true;
        return windowOn(dense, WS::sensors, pass);
    } else if (row.view == "window-fan-count") {
        WindowModelFixture fixture = refreshed(1);
        fixture.fans = std::atoi(row.variant.c_str());
        return windowOn(fixture, WS::overview, pass);
    } else if (row.view == "window-fans-availability") {
        if (auto availability = availabilityNamed(row.variant)) {
            return windowOn(refreshed(1), WS::fans, pass, availability);
        }
    } else if (row.view == "window-fans-linked") {
        if (auto mode = parseMode(row.variant)) {
            return fansHeldIn(*mode, WindowModelFixture{}, pass);
        }
    } else if (row.view == "window-fans-failed") {
        WindowModelFixture failed;
        failed.failedFan = true;
        return fansHeldIn(SheetModel::Mode::constant, failed, pass);
    } else if (row.view == "window-fans-waking") {
        // Shared with the panel's waking shot: a parked machine that a boost is waking.
        return windowShot(SnapshotFixtures::wakingModel(pass), WS::fans, pass);
    }
    return {};
}

} // namespace norlo
