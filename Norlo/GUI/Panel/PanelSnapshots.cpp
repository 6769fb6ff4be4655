// The panel and status-item views of the snapshot catalogue: the rows of the panel area.
#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Identity/SnapshotFactories.h"
#include "Norlo/GUI/Panel/MenuBarItemImage.h"
#include "Norlo/GUI/Panel/MenuBarStrip.h"
#include "Norlo/GUI/Panel/NotchPanelView.h"
#include "Norlo/GUI/Panel/PanelState.h"
#include "Norlo/GUI/Panel/RevertBanner.h"
#include "NorloSMC/SimulatedFanService.h"

namespace norlo {

namespace {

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
        SheetModel::Environment environment;
        environment.savedConfig = &pass.scratchDefaults();
        environment.settings = &passSettings(pass);
        environment.randomSeed = 7;
        auto model = std::make_shared<SheetModel>(std::make_shared<SimulatedFanService>(fans), environment);
        model->refreshOnce();
        return model;
    });
}

// The status item's strip as the menu bar of the pass's scheme shows it.
class StripView : public QWidget {
public:
    StripView(MenuBarStripContent content, bool dark) : content_(std::move(content)), dark_(dark) {
        setAttribute(Qt::WA_TranslucentBackground);
        resize(MenuBarItemImage::stripSize(content_).toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        MenuBarItemImage::paint(p, QPointF(0, 0), content_, dark_, MenuBarItemImage::ink(dark_));
    }

private:
    MenuBarStripContent content_;
    bool dark_;
};

std::unique_ptr<QWidget> panelView(SnapshotPass& pass, SheetModel& model, PanelFrames::NotchMetrics notch,
                                   bool revealed, bool emptyBand = false) {
    auto state = std::make_shared<PanelState>();
    pass.keep(state);
    auto view = std::make_unique<NotchPanelView>(model, *state, &passSettings(pass, emptyBand), notch,
                                                 NotchPanelView::Callbacks{});
    state->setRevealed(revealed, false);
    if (!revealed && notch.wrap) {
        view->resize(view->bandFittingSize());
    }
    return view;
}

} // namespace

SnapshotShot panelSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    SnapshotShot shot;
    AppSettings& settings = passSettings(pass);
    if (row.view == "menubar-style" || row.view == "menubar") {
        SheetModel& model = passModel(pass);
        MenuBarStripContent content = MenuBarStripContent::of(model, settings);
        if (row.view == "menubar-style") {
            content.stats = {NotchStat::icon, NotchStat::temperature};
            content.texts = {"", content.text(NotchStat::temperature)};
            if (row.variant == "ring") {
                content.markStyle = MarkStyle::ring;
            } else if (row.variant == "dot") {
                content.markStyle = MarkStyle::dot;
            }
        } else {
            settings.setMenuBarStats({NotchStats::allCases.begin(), NotchStats::allCases.end()});
            content = MenuBarStripContent::of(model, settings);
            settings.setMenuBarStats({NotchStat::icon, NotchStat::temperature});
        }
        shot.view = std::make_unique<StripView>(content, pass.dark());
    } else if (row.view == "panel-dropdown" || row.view == "panel-dropdown-inwindow") {
        shot.view = panelView(pass, passModel(pass), PanelFrames::NotchMetrics{28, 0, false}, true);
    } else if (row.view == "notch-band-empty") {
        shot.view = panelView(pass, passModel(pass), PanelFrames::NotchMetrics{32, 200, true}, false, true);
    } else if (row.view == "notch-widget") {
        shot.view = panelView(pass, passModel(pass), PanelFrames::NotchMetrics{32, 200, true}, false);
    } else if (row.view == "revert-banner") {
        SheetModel& model = passModel(pass);
        model.simulateCritical();
        auto banner = std::make_unique<RevertBanner>(model, false, 640, &pass.theme(), &settings);
        banner->resize(640, banner->heightForWidth(640));
        shot.view = std::move(banner);
    }
    return shot;
}

} // namespace norlo
