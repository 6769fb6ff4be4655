#pragma once
// The application's large, resizable window: 1200 × 820 at open, never smaller than 720 × 620 of
// content. It hosts the root view; closing it only hides it.

#include <functional>
#include <optional>

#include <QMainWindow>
#include <QPointer>

#include "Norlo/GUI/Kit/MainWindowSize.h"
#include "Norlo/GUI/Window/MainMenu.h"

class QMenuBar;

namespace norlo {

class AppSettings;
class AppWindowView;
class SheetModel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int contentWidth = MainWindowSize::contentWidth;
    static constexpr int contentHeight = MainWindowSize::contentHeight;
    static constexpr int minimumWidth = MainWindowSize::minimumWidth;
    static constexpr int minimumHeight = MainWindowSize::minimumHeight;

    explicit MainWindow(SheetModel& model, QWidget* parent = nullptr);
    MainWindow(SheetModel& model, AppSettings& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppWindowView* rootView() const { return root_; }
    // Puts a menu bar above the content (or replaces the one there). The window grows by the bar's
    // height, so the content keeps its size and its minimum.
    void setMenuBarAboveContent(QMenuBar* bar);
    // Puts a notice across the window above the content; it takes room only while it shows.
    void setNoticeAboveContent(QWidget* notice);
    // Gives the window its menu bar, built again in the new language after each language change.
    void installMainMenu(MainMenuCommands commands);

signals:
    // The sidebar's quit button; the application decides whether to ask first.
    void quitRequested();

private:
    AppWindowView* root_;
    std::optional<MainMenuCommands> menuCommands_;
};

// Builds (without showing) the main window over the model, centred on the primary screen; it is not
// deleted when closed.
MainWindow* makeMainWindow(SheetModel& model);
// The same with its menu, its quit button and "Quit Norlo" wired to `quit` and, when given, `notice` above
// its content: the window the application opens. "Settings…" asks for the settings screen; "Open Norlo"
// brings this window forward. "Hide Norlo" minimises it while `withoutTray` says there is no tray icon to
// bring it back from (none: it hides) and `windowManager` says a window manager runs to minimise it (none:
// on X11 whether one owns its selection; elsewhere the compositor does). With nobody to minimise it, a
// minimised window would stay on screen while Norlo counted it out of sight: it hides, and the next launch
// brings it back.
QWidget* makeMainWindow(SheetModel& model, const std::function<void()>& quit, QWidget* notice = nullptr,
                        const std::function<bool()>& withoutTray = {},
                        const std::function<bool()>& windowManager = {});

} // namespace norlo
