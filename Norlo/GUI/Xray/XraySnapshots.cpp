// The chassis X-ray views of the snapshot catalogue: the rows of the xray area.
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"
#include "Norlo/GUI/Xray/ChassisSelectionModel.h"
#include "Norlo/GUI/Xray/InsideMacScreen.h"
#include "Norlo/GUI/Xray/XraySnapshots.h"
#include "NorloCore/ChassisSelection.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloSMC/SimulatedFanService.h"

namespace norlo {

namespace {

// The fans each family is shown with.
int chassisFanCount(ChassisFamily family) {
    switch (family) {
    case ChassisFamily::laptop:
        return 2;
    case ChassisFamily::imacChin:
        return 2;
    case ChassisFamily::miniSection:
        return 1;
    case ChassisFamily::studioSection:
        return 2;
    case ChassisFamily::neutral:
        return 4;
    }
    return 2;
}

// The overview screen alone on the window's canvas, for when the window's root view is not available.
std::unique_ptr<QWidget> overviewOnCanvas(SheetModel& model, SnapshotPass& pass) {
    auto canvas = std::make_unique<QWidget>();
    canvas->setAutoFillBackground(true);
    QPalette palette = canvas->palette();
    palette.setColor(QPalette::Window, pass.theme().canvas);
    canvas->setPalette(palette);
    auto* layout = new QVBoxLayout(canvas.get());
    layout->setContentsMargins(22, 16, 22, 16);
    layout->addWidget(new InsideMacScreen(model, AppSettings::shared(), ChassisSelectionModel::shared(),
                                          pass.dark(), false, canvas.get()));
    canvas->resize(saturatingInt(SnapshotCatalogue::windowWidth),
                   saturatingInt(SnapshotCatalogue::windowHeight));
    return canvas;
}

} // namespace

SnapshotShot xraySnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    if (row.view != "window-chassis") {
        return {};
    }
    const auto family = parseChassisFamily(row.variant);
    if (!family) {
        return {};
    }
    auto model = std::make_shared<SheetModel>(SnapshotFixtures::steadyService({chassisFanCount(*family)}),
                                              SnapshotFixtures::steadyEnvironment(pass));
    model->refreshOnce();
    model->setWindowNav(SheetModel::WindowScreen::overview);
    pass.keep(model);
    auto& selection = ChassisSelectionModel::shared();
    selection.setPreview(*family);
    SnapshotShot shot;
    shot.view = pass.windowRootView(*model);
    if (!shot.view) {
        shot.view = overviewOnCanvas(*model, pass);
    }
    shot.windowModel = model;
    if (*family == ChassisFamilies::allCases.back()) {
        // After the last family the preview goes back to none, leaving the drawings already made alone.
        const QSignalBlocker quiet(&selection);
        selection.setPreview(std::nullopt);
    }
    return shot;
}

} // namespace norlo
