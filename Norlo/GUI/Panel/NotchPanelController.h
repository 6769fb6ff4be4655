#pragma once
// Owns what the application shows outside its main window: the panel (a card under the tray icon, or on
// a notched screen a band that grows into a card), the tray icon with its live image and menu, what
// dismisses the panel, the top-bar presence watch and the lazily built main window.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

#include "Norlo/GUI/Kit/ScreenInfo.h"
#include "Norlo/GUI/Panel/MenuBarStrip.h"
#include "Norlo/GUI/Panel/NotchPanelView.h"
#include "Norlo/GUI/Panel/NotchPanelWindow.h"
#include "Norlo/GUI/Panel/PanelState.h"
#include "Norlo/GUI/Panel/TrayIconEngine.h"
#include "NorloCore/FanPreset.h"

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace norlo {

class AppSettings;
class MenuBarPresenceWatch;
class TrayHost;
class TrayNotice;
class SheetModel;
class AppEvents;

// What the controller reads of its surroundings; every field has the running desktop's default.
struct NotchPanelEnvironment {
    const ScreenInfo* screens = nullptr; // none: Qt's screens
    AppSettings* settings = nullptr;     // none: the shared settings
    TrayHost* trayHost = nullptr;        // none: the desktop's tray (TrayHostWatch)
    std::function<std::optional<std::string>(const char*)> variable; // none: the process environment
    // Whether windows are composited, so the panel's transparent margin shows what lies beneath. None: on
    // X11 whether a compositing manager runs; every other platform composites.
    std::function<bool()> composited;
    // Whether the application may place its own windows. None: everywhere but on Wayland, where only a
    // pop-up of one of its windows can be placed (relative to that window).
    std::optional<bool> placesWindows;
    // Runs a step after a delay in milliseconds (0: the next turn of the event loop). None: a timer.
    std::function<void(int, std::function<void()>)> after;
    AppEvents* events = nullptr;     // none: the process's notifications
    bool systemPresenceWatch = true; // false: the watch reads nothing (tests)
    // Builds (without showing) the main window over the model, its quit button wired to `quit`, `notice`
    // across its top and `withoutTray` saying whether there is no tray icon to come back from; it is not
    // deleted when closed. None: the controller opens no window. The application hands in the window's.
    std::function<QWidget*(SheetModel& model, std::function<void()> quit, QWidget* notice,
                           std::function<bool()> withoutTray)>
        mainWindow;
};

class NotchPanelController : public QObject {
    Q_OBJECT
public:
    using DisplayID = std::uint32_t;

    static constexpr int hideFallbackMs = 700;
    static constexpr int fadeMs = 300;
    static constexpr QSize welcomeWindowSize{620, 470};
    // The object name of the welcome inside the main window, whose height the window makes room for.
    static constexpr const char* welcomeObjectName = "welcome";
    static constexpr std::array<int, 6> trayPixelSizes = TrayIconEngine::pixelSizes;

    using Environment = NotchPanelEnvironment;

    explicit NotchPanelController(SheetModel& model, QObject* parent = nullptr,
                                  Environment environment = Environment());
    ~NotchPanelController() override;

    void applySettings();
    // Start-up, once the tray is known: the status item, then the panel (or, with no tray or where the
    // panel cannot hang from anything, the main window), then the first-run welcome.
    void launch();
    void show();
    void hide();
    void present();
    // A second launch: the main window comes forward when the user has it (shown or minimised), otherwise
    // as present().
    void reopen();
    void openMainWindow();
    // The tray icon's left click: the panel opens or closes, or the menu shows when that is the choice.
    void toggle();

    // Asks the application to quit (the delegate decides whether to ask first); true when it quits.
    std::function<bool()> requestQuit;

    // With no tray, Norlo is a windowed application: its main window is what it shows, closing that window
    // quits, and the window says why.
    bool windowed() const;
    TrayHost& trayHost() const { return *trayHost_; }
    TrayNotice* trayNotice() const;

    // --- what tests and the delegate look at ---
    PanelState& state() { return *state_; }
    NotchPanelWindow* panel() const { return panel_; }
    NotchPanelView* panelView() const;
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    bool hasStatusItem() const { return statusItem_ != nullptr; }
    QWidget* mainWindow() const;
    MenuBarPresenceWatch* menuBarWatch() const { return menuBarWatch_; }
    std::optional<DisplayID> invokingDisplay() const { return invokingDisplay_; }
    std::optional<DisplayID> panelBuiltForDisplay() const { return panelBuiltForDisplay_; }
    bool monitorsInstalled() const { return monitorsInstalled_; }
    int menuBarRenders() const { return menuBarRenders_; }
    // The tray's anchor as of the last click, in desktop coordinates.
    void setIconAnchor(std::optional<QPointF> anchor) { iconAnchor_ = anchor; }

    // The context menu's items as they would be shown now (built anew on every use).
    void fillContextMenu(QMenu& menu);
    // The status item's strip as it would be drawn now.
    MenuBarStripContent menuBarContent() const;

    // Menu actions.
    void menuOpenNorlo();
    void menuOpenSettings();
    void menuApplyPreset(const QString& rawValue);
    void menuToggleBoost();
    void menuReturnToAuto();
    void menuQuit();

    // Coalesced status-item redraw: one per turn of the event loop, however many changes.
    void setNeedsMenuBarRedraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppSettings& settings() const;
    const ScreenInfo& screens() const;
    std::optional<std::string> variable(const char* name) const;
    void after(int ms, std::function<void()> step);

    void install();
    void removeStatusItem();
    void deleteTrayMenu();
    void drawMenuBarItem();
    void showContextMenu();

    bool anchorsUnderIcon() const;
    std::optional<ScreenDescription> panelScreen() const;
    void rebuildPanelIfScreenChanged(const std::optional<ScreenDescription>& screen);
    NotchPanelWindow* makePanel(const std::optional<ScreenDescription>& given);
    NotchPanelView* makeView(const PanelFrames::NotchMetrics& metrics, PanelTab tab);
    void positionUnderIcon(const ScreenDescription& screen);
    void placeDropdown(const QRectF& frame);
    void revealPanel();
    std::optional<double> iconMidX() const;
    void installMonitors();
    void removeMonitors();
    void setRevealed(bool revealed);
    void dismissIfOutside(QWidget* window);
    static bool isStatusItemWindow(const QWidget* window);
    void refreshPanel();
    void fadeOutPanel(std::function<void()> then);
    void presentCollapsedBand();
    void fitCollapsedBand(const ScreenDescription& screen);
    void bandWidthChanged();
    void applyBandVisibility();
    void sizeMainWindow(QSize contentSize, bool animated);
    QSize welcomeContentSize() const;
    void focusChanged();
    void trayHostChanged();
    void keepSomethingOnScreen();
    bool somethingShows() const;
    bool composited() const;
    bool placesWindows() const;
    void showAnchoredToWindow();
    bool askToQuit();
    void dropPanel();
    void languageChanged();
    // What the tray menu shows; it is filled again only when this changes.
    struct TrayMenuState {
        int language = 0;
        bool fans = false;
        std::optional<FanPreset> preset;
        bool leaseActive = false;
        bool operator==(const TrayMenuState&) const = default;
    };
    TrayMenuState trayMenuState() const;
    void refreshTrayMenu();
    // Open, or opened and about to be revealed on the next turn.
    bool openOrOpening() const;
    void rebuildOpenPanel();

    QPointer<SheetModel> model_;
    Environment env_;
    std::unique_ptr<ScreenInfo> ownScreens_;
    PanelState* state_;
    QPointer<NotchPanelWindow> panel_;
    QSystemTrayIcon* statusItem_ = nullptr;
    QPointer<QMenu> trayMenu_;
    QPointer<QWidget> mainWindow_;
    TrayHost* trayHost_ = nullptr;
    QPointer<TrayNotice> notice_;
    bool launchPending_ = false;
    std::optional<bool> panelComposited_; // how the panel was built: for a compositor, or opaque
    MenuBarPresenceWatch* menuBarWatch_ = nullptr;
    bool monitorsInstalled_ = false;
    bool bandPresented_ = false; // the panel shows the closed band, sized to its readings
    // Counts the openings and closings: a reveal queued by an opening lands only if no closing came since.
    unsigned openings_ = 0;
    bool revealPending_ = false;
    bool trayMenuRefreshPending_ = false;
    std::optional<TrayMenuState> trayMenuFilledFor_;
    bool menuBarRedrawPending_ = false;
    int menuBarRenders_ = 0;
    std::optional<MenuBarStripContent> drawnContent_;
    // The tray icon's plate per size, drawn once.
    std::shared_ptr<std::map<int, QImage>> trayPlates_ = std::make_shared<std::map<int, QImage>>();
    std::optional<DisplayID> invokingDisplay_;
    std::optional<DisplayID> panelBuiltForDisplay_;
    std::optional<QPointF> iconAnchor_;
    std::optional<bool> watchSawStatusItem_;
};

} // namespace norlo
