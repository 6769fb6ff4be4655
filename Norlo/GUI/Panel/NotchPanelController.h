#pragma once
// Owns what the application shows outside its main window: the tray icon with its live image and
// context menu, and the lazily built main window. The drop-down panel itself comes with the panel screens;
// until then presenting the panel opens the main window.

#include <functional>
#include <string>

#include <QObject>
#include <QPointer>

#include <QMenu>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Window/MainWindow.h"

class QSystemTrayIcon;

namespace norlo {

class NotchPanelController : public QObject {
    Q_OBJECT
public:
    explicit NotchPanelController(SheetModel& model, QObject* parent = nullptr);
    ~NotchPanelController() override;

    // Brings the tray icon in line with the settings (shown while "show in menu bar" is on and a tray
    // exists).
    void applySettings();
    // Shows the panel; without a tray to reach it from, the main window.
    void show();
    // Comes forward for a reopen or a refused URL.
    void present();
    void openMainWindow();
    // Asks the application to quit (the delegate decides whether to ask first).
    std::function<void()> requestQuit;

    bool hasStatusItem() const { return tray_ != nullptr; }
    // The context menu as it would be shown now (built anew on every use).
    QMenu* buildContextMenu();

private:
    void drawMenuBarItem();
    void setNeedsMenuBarRedraw();
    void install();
    void remove();

    QPointer<SheetModel> model_;
    QSystemTrayIcon* tray_ = nullptr;
    QPointer<MainWindow> window_;
    QPointer<QMenu> menu_;
    bool menuBarRedrawPending_ = false;
    std::string drawnTemperature_; // the text of the image the tray shows now
};

} // namespace norlo
