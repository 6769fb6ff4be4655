#include "Norlo/GUI/Panel/NotchPanelController.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Window/MainWindow.h"
#include "NorloCore/FanPreset.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

NotchPanelController::NotchPanelController(SheetModel& model, QObject* parent)
    : QObject(parent), model_(&model) {
    connect(&model, &SheetModel::changed, this, &NotchPanelController::setNeedsMenuBarRedraw);
    connect(&model, &SheetModel::displayChanged, this, &NotchPanelController::setNeedsMenuBarRedraw);
    connect(&AppSettings::shared(), &AppSettings::changed, this, &NotchPanelController::applySettings,
            Qt::QueuedConnection);
}

NotchPanelController::~NotchPanelController() {
    delete window_.data();
    delete tray_;
}

void NotchPanelController::applySettings() {
    if (AppSettings::shared().showMenuBar() && QSystemTrayIcon::isSystemTrayAvailable()) {
        install();
        drawMenuBarItem();
    } else {
        remove();
    }
}

void NotchPanelController::install() {
    if (tray_) {
        return;
    }
    tray_ = new QSystemTrayIcon(this);
    drawnTemperature_.clear();
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context) {
            return; // the context menu shows itself
        }
        if (AppSettings::shared().clickAction() == ClickAction::menu) {
            if (QMenu* m = buildContextMenu()) {
                m->popup(QCursor::pos());
            }
            return;
        }
        present();
    });
    // The tray shows its menu on a right click; rebuild it just before so it reflects the state now.
    auto* menu = new QMenu();
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        QMenu* fresh = buildContextMenu();
        for (QAction* a : fresh->actions()) {
            a->setParent(menu);
            menu->addAction(a);
        }
        fresh->deleteLater();
    });
    menu_ = menu;
    tray_->setContextMenu(menu);
    drawMenuBarItem();
    tray_->show();
    if (qEnvironmentVariableIsSet("NORLO_DEBUG")) {
        qWarning("status item installed: button=true visible=%s length=22",
                 tray_->isVisible() ? "true" : "false");
    }
}

void NotchPanelController::remove() {
    if (!tray_) {
        return;
    }
    tray_->hide();
    delete menu_.data();
    delete tray_;
    tray_ = nullptr;
}

QMenu* NotchPanelController::buildContextMenu() {
    auto* menu = new QMenu();
    menu->addAction(q(L("Open Norlo")), this, &NotchPanelController::openMainWindow);
    menu->addAction(q(L("Settings\xE2\x80\xA6")), this,
                    [] { AppEvents::shared().post(AppEvents::showSettingsName); });
    if (model_ && !model_->service().fans().empty()) {
        menu->addSeparator();
        for (FanPreset preset : allFanPresets) {
            QAction* a = menu->addAction(q(displayName(preset)));
            a->setCheckable(true);
            a->setChecked(model_->preset() == preset);
            a->setData(q(std::string(toString(preset))));
            connect(a, &QAction::triggered, this, [this, preset] {
                if (model_) {
                    model_->applyPreset(preset);
                }
            });
        }
        menu->addSeparator();
        menu->addAction(q(L(model_->leaseActive() ? "Take back" : "Boost for 60 s")), this, [this] {
            if (!model_ || model_->service().fans().empty()) {
                return;
            }
            if (model_->leaseActive()) {
                model_->endLease(true);
            } else {
                model_->armLease(LeaseKind::boost, 60.0);
            }
        });
        menu->addAction(q(L("Return to Auto")), this, [this] {
            if (model_) {
                model_->returnToAuto();
            }
        });
    }
    menu->addSeparator();
    menu->addAction(q(L("Quit Norlo")), this, [this] {
        if (requestQuit) {
            requestQuit();
        } else {
            QApplication::quit();
        }
    });
    return menu;
}

void NotchPanelController::setNeedsMenuBarRedraw() {
    if (menuBarRedrawPending_ || !tray_) {
        return;
    }
    menuBarRedrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        menuBarRedrawPending_ = false;
        drawMenuBarItem();
    });
}

void NotchPanelController::drawMenuBarItem() {
    if (!tray_ || !model_) {
        return;
    }
    const SheetModel& m = *model_;
    TemperatureUnit unit = AppSettings::shared().temperatureUnit();
    std::string temp = formatTemperature(unit, m.displayTemp(), 0);

    // The display frame moves the readings ten times a second; the image changes only with its text.
    if (temp != drawnTemperature_) {
        drawnTemperature_ = temp;
        static const QPainterPath mark = MarkShape{}.path(QRectF(14, 0, 36, 36));
        // The mark with the temperature beneath it, drawn large and scaled into the tray's square.
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(79, 168, 222));
        p.drawPath(mark);
        QFont f = p.font();
        f.setPixelSize(24);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(232, 240, 244));
        p.drawText(QRectF(0, 36, 64, 28), Qt::AlignCenter, q(temp));
        p.end();
        tray_->setIcon(QIcon(QPixmap::fromImage(image)));
    }

    QString tip = "Norlo \xE2\x80\x94 " + q(temp);
    auto fans = m.service().fans();
    for (size_t i = 0; i < fans.size() && i < m.fanDisplayRpms().size(); ++i) {
        tip += "\n" + q(fans[i].displayName()) + ": " + q(formatRPM(m.fanDisplayRpms()[i])) + " RPM";
    }
    if (tip != tray_->toolTip()) {
        tray_->setToolTip(tip);
    }
}

void NotchPanelController::show() {
    // The drop-down panel is not built yet; with no tray to reach the application from, open the window so
    // the application is never invisible.
    if (!tray_) {
        openMainWindow();
    }
}

void NotchPanelController::present() {
    openMainWindow();
}

void NotchPanelController::openMainWindow() {
    if (!model_) {
        return;
    }
    if (!window_) {
        window_ = makeMainWindow(*model_);
        connect(window_, &MainWindow::quitRequested, this, [this] {
            if (requestQuit) {
                requestQuit();
            }
        });
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace norlo
