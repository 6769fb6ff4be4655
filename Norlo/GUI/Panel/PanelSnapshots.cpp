// The panel and status-item views of the snapshot catalogue: the rows of the panel area.
#include <algorithm>
#include <cmath>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/DiscoveryPane.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"
#include "Norlo/GUI/Panel/MenuBarItemImage.h"
#include "Norlo/GUI/Panel/MenuBarStrip.h"
#include "Norlo/GUI/Panel/MenuBarStripView.h"
#include "Norlo/GUI/Panel/NotchPanelView.h"
#include "Norlo/GUI/Panel/PanelSnapshots.h"
#include "Norlo/GUI/Panel/PanelState.h"
#include "Norlo/GUI/Panel/PopoverHeaderCard.h"
#include "Norlo/GUI/Panel/RevertBanner.h"
#include "NorloSMC/SimulatedFanService.h"

namespace norlo {

namespace {

// The notch the widget's picture is drawn around.
constexpr double notchWidgetGap = 196;

// A settings store for the pass: fixed values in the pass's scheme, never saved.
AppSettings& passSettings(SnapshotPass& pass, bool emptyBand = false) {
    return *pass.reuse<AppSettings>(emptyBand ? "panel settings, empty band" : "panel settings", [&pass,
                                                                                                  emptyBand] {
        auto settings = std::make_shared<AppSettings>(pass.scratchDefaults(), AppSettings::Platform{}, true);
        settings->setAppearance(pass.dark() ? Appearance::dark : Appearance::light);
        if (emptyBand) {
            settings->setNotchAssignment({});
        }
        return settings;
    });
}

SheetModel& passModel(SnapshotPass& pass, int fans = 2) {
    return *pass.reuse<SheetModel>("panel model " + std::to_string(fans), [&pass, fans] {
        SheetModel::Environment environment = SnapshotFixtures::steadyEnvironment(pass);
        environment.settings = &passSettings(pass);
        auto model = std::make_shared<SheetModel>(SnapshotFixtures::steadyService({fans}), environment);
        model->refreshOnce();
        return model;
    });
}

std::unique_ptr<QWidget> panelView(SnapshotPass& pass, SheetModel& model, PanelFrames::NotchMetrics notch,
                                   bool revealed, bool emptyBand = false, PanelTab tab = PanelTab::fans) {
    auto state = std::make_shared<PanelState>();
    pass.keep(state);
    auto view = std::make_unique<NotchPanelView>(model, *state, &passSettings(pass, emptyBand), notch,
                                                 NotchPanelView::Callbacks{}, tab);
    state->setRevealed(revealed, false);
    if (!revealed && notch.wrap) {
        view->resize(view->bandFittingSize());
    }
    return view;
}

// The picture of an open dropdown is the card and its shadow, not the whole window the card drops into.
std::unique_ptr<QWidget> fittedToCard(std::unique_ptr<QWidget> view) {
    auto* panel = static_cast<NotchPanelView*>(view.get());
    if (const auto height = panel->cardHeight()) {
        const double bottom = NotchPanelView::dropdownGap + *height + NotchPanelView::dropdownBottomMargin;
        panel->resize(panel->width(), std::min(panel->height(), int(std::ceil(bottom))));
    }
    return view;
}

// The panel as it drops below the status item, open, over a model of its own.
std::unique_ptr<QWidget> standardPanel(SnapshotPass& pass, SheetModel& model, PanelTab tab = PanelTab::fans) {
    return fittedToCard(panelView(pass, model, PanelFrames::NotchMetrics{32, 212, false}, true, false, tab));
}

SheetModel& freshPanelModel(SnapshotPass& pass, SnapshotFixtures::Service service, int refreshes = 1) {
    return *SnapshotFixtures::freshModel(pass, service, refreshes);
}

std::unique_ptr<QWidget> headerCard(SheetModel& model, const Theme& theme) {
    auto card = std::make_unique<PopoverHeaderCard>(model, theme);
    card->resize(card->size());
    return card;
}

// The header card above the revert banner, centred, 8 points apart (the card's shadow falls behind the
// banner).
std::unique_ptr<QWidget> headerAndBanner(SheetModel& model, const Theme& theme, AppSettings& settings) {
    auto stack = std::make_unique<QWidget>();
    stack->setAttribute(Qt::WA_TranslucentBackground);
    auto* banner =
        new RevertBanner(model, false, PopoverHeaderCard::cardWidth, &theme, &settings, stack.get());
    auto* card = new PopoverHeaderCard(model, theme, stack.get());
    const QRect cardBox = card->cardRect().toAlignedRect();
    const int bannerHeight = banner->heightForWidth(PopoverHeaderCard::cardWidth);
    banner->setGeometry(cardBox.left(), cardBox.bottom() + 1 + 8, PopoverHeaderCard::cardWidth, bannerHeight);
    banner->raise();
    stack->resize(card->width(), banner->geometry().bottom() + 1 + PopoverHeaderCard::shadowRoom().top());
    return stack;
}

} // namespace

SnapshotShot panelSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    SnapshotShot shot;
    AppSettings& settings = passSettings(pass);
    if (row.view == "menubar-style") {
        // The mark in the row's style beside the thermal rail and the temperature, on the band model.
        auto styled = SnapshotFixtures::ephemeralSettings(pass);
        styled->setMarkStyle(parseMarkStyle(row.variant).value_or(MarkStyle::blades));
        styled->setMenuBarStats(SnapshotFixtures::menuBarStats());
        shot.view = std::make_unique<MenuBarStripView>(MenuBarStripContent::of(passModel(pass), *styled),
                                                       pass.dark());
    } else if (row.view == "menubar") {
        // The user's own items, as the status item shows them.
        shot.view = std::make_unique<MenuBarStripView>(
            MenuBarStripContent::of(SnapshotFixtures::cardModel(pass), AppSettings::shared()), pass.dark());
    } else if (row.view == "panel-dropdown" || row.view == "panel-dropdown-inwindow") {
        // In its window the card keeps the whole window's frame; alone it is drawn at its own size.
        shot.view = panelView(pass, passModel(pass), PanelFrames::NotchMetrics{28, 0, false}, true);
        if (row.view == "panel-dropdown") {
            shot.view = fittedToCard(std::move(shot.view));
        }
    } else if (row.view == "notch-band-empty") {
        shot.view = panelView(pass, passModel(pass), PanelFrames::NotchMetrics{32, 200, true}, false, true);
    } else if (row.view == "notch-widget") {
        shot.view =
            panelView(pass, passModel(pass), PanelFrames::NotchMetrics{32, notchWidgetGap, true}, false);
    } else if (row.view == "notch-panel") {
        const int fans = row.variant.empty() ? 2 : std::stoi(row.variant);
        shot.view = standardPanel(pass, freshPanelModel(pass, {fans}));
    } else if (row.view == "notch-tab") {
        const auto tab = parsePanelTab(row.variant);
        shot.view = standardPanel(pass, freshPanelModel(pass, {2}), tab.value_or(PanelTab::fans));
    } else if (row.view == "notch-tab-sensors-many") {
        SnapshotFixtures::Service dense{2};
        dense.dense = true;
        SheetModel& model = freshPanelModel(pass, dense, 2);
        model.setWindowNav(SheetModel::WindowScreen::sensors);
        shot.view = standardPanel(pass, model, PanelTab::sensors);
    } else if (row.view == "notch-panel-boosting") {
        SheetModel& model = freshPanelModel(pass, {2});
        SnapshotFixtures::boostStep(model);
        shot.view = standardPanel(pass, model);
    } else if (row.view == "notch-panel-waking") {
        // Shared with the window's waking shot: parked fans that a boost wakes.
        SheetModel& model = *SnapshotFixtures::wakingModel(pass);
        shot.view = standardPanel(pass, model);
    } else if (row.view == "header-pills") {
        shot.view = headerCard(SnapshotFixtures::cardModel(pass), pass.theme());
    } else if (row.view == "discovery") {
        auto discovery = std::make_shared<DiscoveryModel>(SnapshotFixtures::steadyService({2}), true);
        pass.keep(discovery);
        shot.view = std::make_unique<DiscoveryPane>(*discovery, pass.theme(), &settings);
    } else if (row.view == "revert-banner") {
        SheetModel& model = *SnapshotFixtures::freshModel(pass, {2}, 0);
        model.simulateCritical();
        shot.view = headerAndBanner(model, pass.theme(), settings);
    }
    return shot;
}

} // namespace norlo
