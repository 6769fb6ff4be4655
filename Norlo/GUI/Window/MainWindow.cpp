#include "Norlo/GUI/Window/MainWindow.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/MemoryRelease.h"
#include "Norlo/GUI/Kit/ShowsDisplayValues.h"
#include "Norlo/GUI/Panel/X11Selections.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "NorloCore/Localization.h"

namespace norlo {

MainWindow::MainWindow(SheetModel& model, QWidget* parent)
    : MainWindow(model, AppSettings::shared(), parent) {}

MainWindow::MainWindow(SheetModel& model, AppSettings& settings, QWidget* parent)
    : QMainWindow(parent), root_(new AppWindowView(model, settings, this)) {
    setWindowTitle(QString::fromStdString(L("Norlo")));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCentralWidget(root_);
    resize(contentWidth, contentHeight);
    setMinimumSize(minimumWidth, minimumHeight);
    connect(root_, &AppWindowView::quitRequested, this, &MainWindow::quitRequested);
    connect(&settings, &AppSettings::languageGenerationChanged, this, [this] {
        setWindowTitle(QString::fromStdString(L("Norlo")));
        if (menuCommands_) {
            setMenuBarAboveContent(makeMainMenu(*this, *menuCommands_));
        }
    });
    // The model's display frame runs while this window shows its values.
    new ShowsDisplayValues(this, model);
}

MainWindow::~MainWindow() {
    // A window opened again is a new one: the old one's screens, pictures and widgets are freed here, and
    // without a release the allocator would keep their pages beside the new window's.
    MemoryRelease::releaseSoon(MemoryRelease::Scope::freedMemory);
}

void MainWindow::setMenuBarAboveContent(QMenuBar* bar) {
    const int before = menuWidget() != nullptr ? menuWidget()->sizeHint().height() : 0;
    setMenuBar(bar);
    const int after = bar->sizeHint().height();
    setMinimumSize(minimumWidth, minimumHeight + after);
    resize(width(), height() - before + after);
}

void MainWindow::setNoticeAboveContent(QWidget* notice) {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    takeCentralWidget(); // the root view, kept
    layout->addWidget(notice);
    layout->addWidget(root_, 1);
    setCentralWidget(column);
}

void MainWindow::installMainMenu(MainMenuCommands commands) {
    menuCommands_ = std::move(commands);
    setMenuBarAboveContent(makeMainMenu(*this, *menuCommands_));
}

MainWindow* makeMainWindow(SheetModel& model) {
    auto* w = new MainWindow(model);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    return w;
}

QWidget* makeMainWindow(SheetModel& model, const std::function<void()>& quit, QWidget* notice,
                        const std::function<bool()>& withoutTray,
                        const std::function<bool()>& windowManager) {
    MainWindow* w = makeMainWindow(model);
    QObject::connect(w, &MainWindow::quitRequested, w, quit);
    if (notice != nullptr) {
        w->setNoticeAboveContent(notice);
    }
    MainMenuCommands commands;
    commands.openSettings = [] { AppEvents::shared().post(AppEvents::showSettingsName); };
    commands.openWindow = [w] {
        if (w->isMinimized()) {
            w->showNormal();
        } else {
            w->show();
        }
        w->raise();
        w->activateWindow();
    };
    // With no tray icon to come back from, a hidden window keeps its taskbar entry (minimised).
    const auto minimisable = [windowManager] {
        return windowManager ? windowManager()
                             : X11Selections::owned(X11Selections::Kind::windowManager).value_or(true);
    };
    // With nobody to minimise it, "Minimize" leaves the window as it is rather than counting it away.
    commands.minimize = [w, minimisable] {
        if (minimisable()) {
            w->showMinimized();
        }
    };
    commands.hide = [w, withoutTray, minimisable] {
        if (withoutTray && withoutTray() && minimisable()) {
            w->showMinimized();
        } else {
            w->hide();
        }
    };
    commands.quit = quit;
    w->installMainMenu(std::move(commands));
    return w;
}

} // namespace norlo
