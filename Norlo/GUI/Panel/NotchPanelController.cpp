#include "Norlo/GUI/Panel/NotchPanelController.h"
#include "Norlo/GUI/Kit/MainWindowSize.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPropertyAnimation>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/MemoryRelease.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/QuitOnClose.h"
#include "Norlo/GUI/Panel/MenuBarItemImage.h"
#include "Norlo/GUI/Panel/MenuBarPresenceWatch.h"
#include "Norlo/GUI/Panel/NotchPanelWindow.h"
#include "Norlo/GUI/Panel/PanelCard.h"
#include "Norlo/GUI/Panel/PanelFrames.h"
#include "Norlo/GUI/Panel/TrayHostWatch.h"
#include "Norlo/GUI/Panel/TrayNotice.h"
#include "Norlo/GUI/Panel/X11Selections.h"
#include "NorloCore/FanPreset.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/PanelPlacementRules.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

namespace {

QRect frameRect(const QRectF& r) {
    return r.toRect();
}

// The widgets Tab stops at inside a view, in the order Tab visits them.
std::vector<QWidget*> tabStops(QWidget* root) {
    std::vector<QWidget*> stops;
    for (QWidget* w = root->nextInFocusChain(); w != root && root->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(root)) {
            stops.push_back(w);
        }
    }
    return stops;
}

// Where a widget sits in a view: its ancestors' places among their parents' widgets, from the view down.
std::vector<int> placeIn(const QWidget* root, const QWidget* widget) {
    std::vector<int> place;
    for (const QWidget* w = widget; w != root && w != nullptr; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (parent == nullptr) {
            return {};
        }
        place.insert(place.begin(),
                     int(parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).indexOf(w)));
    }
    return place;
}

QWidget* widgetAt(QWidget* root, const std::vector<int>& place) {
    QWidget* w = root;
    for (int i : place) {
        const QList<QWidget*> children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (i < 0 || i >= children.size()) {
            return nullptr;
        }
        w = children[i];
    }
    return w;
}

} // namespace

NotchPanelController::NotchPanelController(SheetModel& model, QObject* parent, Environment environment)
    : QObject(parent), model_(&model), env_(std::move(environment)), state_(new PanelState(this)) {
    if (!env_.screens) {
        ownScreens_ = std::make_unique<QtScreenInfo>();
    }
    trayHost_ = env_.trayHost ? env_.trayHost : new TrayHostWatch(this);
    connect(trayHost_, &TrayHost::changed, this, &NotchPanelController::trayHostChanged);
    // A settings change is applied on the next turn, after every value of it has landed.
    connect(&settings(), &AppSettings::changed, this, [self = QPointer<NotchPanelController>(this)] {
        if (!self) {
            return;
        }
        self->after(0, [self] {
            if (self) {
                self->applySettings();
            }
        });
    });
    connect(&model, &SheetModel::changed, this, &NotchPanelController::setNeedsMenuBarRedraw);
    // On the next turn: a change can come from one of the menu's own items, which a refill would delete
    // while it still runs.
    connect(&model, &SheetModel::changed, this, [this] {
        if (trayMenuRefreshPending_ || !trayMenu_ || trayMenuFilledFor_ == trayMenuState()) {
            return;
        }
        trayMenuRefreshPending_ = true;
        after(0, [self = QPointer<NotchPanelController>(this)] {
            if (self) {
                self->trayMenuRefreshPending_ = false;
                self->refreshTrayMenu();
            }
        });
    });
    connect(&model, &SheetModel::displayChanged, this, &NotchPanelController::setNeedsMenuBarRedraw);

    MenuBarPresenceWatch::Ports ports =
        env_.systemPresenceWatch ? MenuBarPresenceWatch::systemPorts() : MenuBarPresenceWatch::Ports{};
    if (variable("NORLO_DEBUG")) {
        ports.debug = true;
    }
    menuBarWatch_ = new MenuBarPresenceWatch(
        std::move(ports), [this] { applyBandVisibility(); }, this);

    AppEvents& events = env_.events ? *env_.events : AppEvents::shared();
    connect(&events, &AppEvents::norloWelcomeVisibilityChanged, this, [this] {
        applyBandVisibility();
        applySettings();
        if (model_ && !model_->showingWelcome()) {
            sizeMainWindow(QSize(MainWindowSize::contentWidth, MainWindowSize::contentHeight), true);
        }
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &NotchPanelController::focusChanged);
    connect(&settings(), &AppSettings::languageGenerationChanged, this,
            &NotchPanelController::languageChanged);
}

void NotchPanelController::languageChanged() {
    refreshTrayMenu();
    // The panel's texts are looked up when it is built. An open panel is built again in its window at
    // once; a closed one is dropped and built anew (the band shows its readings at once).
    if (!panel_) {
        return;
    }
    if (state_->revealed()) {
        rebuildOpenPanel();
        return;
    }
    const bool band = bandPresented_ && panel_->isVisible();
    dropPanel();
    if (band) {
        presentCollapsedBand();
    }
}

void NotchPanelController::rebuildOpenPanel() {
    // The new view is built in the old one's place: same window and frame, same tab, open, and the
    // keyboard on the same stop. The old view goes once control is back in the event loop, because the
    // change may come from a control inside it.
    auto* old = panelView();
    if (!old) {
        return;
    }
    // The new view is built as the old one was, so the control in the focused one's place is its twin; a
    // control the keyboard reached keeps its ring.
    QWidget* focused = panel_->focusWidget();
    const bool inside = focused != nullptr && old->isAncestorOf(focused);
    const std::vector<int> place = inside ? placeIn(old, focused) : std::vector<int>();
    const bool byKeys = inside && hasKeyboardFocus(focused);
    NotchPanelView* view = makeView(old->notchMetrics(), old->panelTab());
    panel_->replaceContent(view);
    if (QWidget* twin = inside ? widgetAt(view, place) : nullptr;
        twin != nullptr && twin->isVisibleTo(view)) {
        twin->setFocus(byKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
}

NotchPanelController::~NotchPanelController() {
    removeMonitors();
    delete mainWindow_.data();
    delete panel_.data();
    removeStatusItem();
    deleteTrayMenu();
}

AppSettings& NotchPanelController::settings() const {
    return env_.settings ? *env_.settings : AppSettings::shared();
}

const ScreenInfo& NotchPanelController::screens() const {
    return env_.screens ? *env_.screens : *ownScreens_;
}

std::optional<std::string> NotchPanelController::variable(const char* name) const {
    if (env_.variable) {
        return env_.variable(name);
    }
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void NotchPanelController::after(int ms, std::function<void()> step) {
    if (env_.after) {
        env_.after(ms, std::move(step));
    } else {
        QTimer::singleShot(ms, this, std::move(step));
    }
}

NotchPanelView* NotchPanelController::panelView() const {
    return panel_ ? qobject_cast<NotchPanelView*>(panel_->content()) : nullptr;
}

QWidget* NotchPanelController::mainWindow() const {
    return mainWindow_;
}

// --- start-up and the tray ---

void NotchPanelController::launch() {
    if (!trayHost_->known() && !trayHost_->available()) {
        launchPending_ = true; // the tray's first answer finishes the start
        return;
    }
    launchPending_ = false;
    applySettings();
    // Where the panel can only be the main window's child, the icon in the tray is all a start shows.
    if (windowed()) {
        openMainWindow();
    } else if (placesWindows()) {
        show();
    }
    if (model_) {
        model_->presentWelcomeIfUnseen();
        if (model_->showingWelcome()) {
            openMainWindow();
        }
    }
}

TrayNotice* NotchPanelController::trayNotice() const {
    return notice_;
}

bool NotchPanelController::windowed() const {
    return trayHost_->known() && !trayHost_->available();
}

void NotchPanelController::trayHostChanged() {
    if (launchPending_) {
        launch();
        return;
    }
    applySettings();
    keepSomethingOnScreen();
}

bool NotchPanelController::somethingShows() const {
    const bool window = mainWindow_ && mainWindow_->isVisible() && !mainWindow_->isMinimized();
    return window || state_->revealed() || QuitOnClose::anotherWindowShows(mainWindow_);
}

void NotchPanelController::keepSomethingOnScreen() {
    // A tray that goes away takes the icon with it: with nothing else on screen, the window comes.
    if (windowed() && !somethingShows()) {
        openMainWindow();
    }
}

bool NotchPanelController::composited() const {
    if (env_.composited) {
        return env_.composited();
    }
    return X11Selections::owned(X11Selections::Kind::compositor).value_or(true);
}

bool NotchPanelController::placesWindows() const {
    if (env_.placesWindows) {
        return *env_.placesWindows;
    }
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool NotchPanelController::askToQuit() {
    if (requestQuit) {
        return requestQuit();
    }
    QApplication::quit();
    return true;
}

// --- settings, band and presence ---

void NotchPanelController::applySettings() {
    // Qt decides once per process whether its tray icons go to a StatusNotifier host or an XEmbed tray,
    // when the first is made: none is made (nor Qt asked) before a tray exists, so that a host which comes
    // later gets the icon.
    if (settings().showMenuBar() && trayHost_->available()) {
        if (statusItem_) {
            drawMenuBarItem();
        } else {
            install();
        }
    } else {
        removeStatusItem();
    }
    refreshPanel();
    if (watchSawStatusItem_ != hasStatusItem()) {
        watchSawStatusItem_ = hasStatusItem();
        menuBarWatch_->setStatusItemPresent(hasStatusItem());
    }
    // The watch only matters while a band could sit on a notch; otherwise it stays asleep.
    menuBarWatch_->setActive(settings().notchWidget() && screens().notchScreen().has_value());
    applyBandVisibility();
}

void NotchPanelController::applyBandVisibility() {
    if (model_ && model_->showingWelcome()) {
        if (panel_) {
            panel_->hide();
        }
        return;
    }
    if (!settings().notchWidget() || openOrOpening()) {
        return;
    }
    const bool displayed = menuBarWatch_ ? menuBarWatch_->isMenuBarDisplayed() : true;
    if (displayed || settings().bandInFullscreen()) {
        presentCollapsedBand();
    } else if (panel_) {
        panel_->hide();
    }
}

void NotchPanelController::presentCollapsedBand() {
    const auto screen = screens().notchScreen();
    if (!screen) {
        // No notch to sit on: a closed panel must not stay on screen, where it would take clicks.
        if (panel_ && !openOrOpening()) {
            panel_->hide();
        }
        return;
    }
    rebuildPanelIfScreenChanged(screen);
    if (!panel_) {
        makePanel(screen);
    }
    fitCollapsedBand(*screen);
    panel_->showPassive();
    bandPresented_ = true;
}

void NotchPanelController::fitCollapsedBand(const ScreenDescription& screen) {
    NotchPanelView* view = panelView();
    const QSize fitting = view ? view->bandFittingSize() : QSize(0, 0);
    panel_->setGeometry(frameRect(PanelFrames::bandFrame(screen, QSizeF(fitting))));
}

void NotchPanelController::bandWidthChanged() {
    // Readings that changed width (a temperature gaining a digit) move the closed band's edges.
    if (!panel_ || !bandPresented_ || state_->revealed() || !panel_->isVisible()) {
        return;
    }
    if (const auto screen = screens().notchScreen()) {
        fitCollapsedBand(*screen);
    }
}

void NotchPanelController::refreshPanel() {
    // A panel opening is kept: a tray that answers again or a setting that lands during the launch
    // would otherwise take away the panel the launch just opened, before it was ever drawn.
    if (openOrOpening()) {
        return;
    }
    if (settings().notchWidget()) {
        dropPanel();
        presentCollapsedBand();
        return;
    }
    if (!panel_) {
        return;
    }
    if (reduceMotion()) {
        dropPanel();
        return;
    }
    QPointer<NotchPanelController> self(this);
    fadeOutPanel([self] {
        if (self) {
            self->dropPanel();
        }
    });
}

void NotchPanelController::dropPanel() {
    if (!panel_) {
        return;
    }
    panel_->hide();
    panel_->setWindowOpacity(1);
    panel_->deleteLater();
    panel_ = nullptr;
}

void NotchPanelController::fadeOutPanel(std::function<void()> then) {
    auto* fade = new QPropertyAnimation(panel_, "windowOpacity", panel_);
    fade->setDuration(fadeMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setEndValue(0.0);
    QPointer<NotchPanelController> self(this);
    connect(fade, &QPropertyAnimation::finished, this, [self, then = std::move(then)] {
        if (self && self->panel_) {
            self->panel_->hide();
            self->panel_->setWindowOpacity(1);
        }
        then();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- choosing the display and building the panel ---

bool NotchPanelController::anchorsUnderIcon() const {
    if (auto anchor = variable("NORLO_PANEL_ANCHOR")) {
        if (*anchor == "icon") {
            return true;
        }
    }
    return settings().panelPlacement() == PanelPlacement::icon;
}

std::optional<ScreenDescription> NotchPanelController::panelScreen() const {
    const auto all = screens().screens();
    std::vector<DisplayID> attached;
    for (const auto& s : all) {
        if (s.displayID) {
            attached.push_back(*s.displayID);
        }
    }
    auto primary = screens().primary();
    const auto notched = screens().notchScreen();
    const auto id =
        PanelPlacementRules::display(invokingDisplay_, attached, primary ? primary->displayID : std::nullopt,
                                     notched ? notched->displayID : std::nullopt);
    if (auto s = screens().screenWith(id)) {
        return s;
    }
    if (primary) {
        return primary;
    }
    return all.empty() ? std::nullopt : std::optional<ScreenDescription>(all.front());
}

void NotchPanelController::rebuildPanelIfScreenChanged(const std::optional<ScreenDescription>& screen) {
    if (!panel_) {
        return;
    }
    const std::optional<DisplayID> id = screen ? screen->displayID : std::nullopt;
    if (id == panelBuiltForDisplay_ || state_->revealed()) {
        return;
    }
    dropPanel();
}

NotchPanelWindow* NotchPanelController::makePanel(const std::optional<ScreenDescription>& given) {
    const std::optional<ScreenDescription> screen = given ? given : panelScreen();
    panelBuiltForDisplay_ = screen ? screen->displayID : std::nullopt;
    panelComposited_ = composited();
    NotchPanelView* view =
        makeView(PanelFrames::metrics(screen, settings().notchWidget()), NotchPanelView::PanelTab::fans);
    view->setComposited(*panelComposited_);
    panel_ = new NotchPanelWindow(view, *panelComposited_);
    panel_->resize(QSizeF(PanelFrames::notchCardSize).toSize());
    // Closed from outside (a window manager's close): closed here too.
    connect(panel_, &NotchPanelWindow::hidden, this, [this, panel = panel_.data()] {
        if (panel == panel_ && state_->revealed()) {
            hide();
        }
    });
    return panel_;
}

NotchPanelView* NotchPanelController::makeView(const PanelFrames::NotchMetrics& metrics, PanelTab tab) {
    QPointer<NotchPanelController> self(this);
    NotchPanelView::Callbacks callbacks;
    callbacks.onDismiss = [self] {
        if (self) {
            self->hide();
        }
    };
    callbacks.onOpenNorlo = [self] {
        if (self) {
            self->openMainWindow();
        }
    };
    callbacks.onTapBand = [self] {
        if (self) {
            self->show();
        }
    };
    callbacks.postShowSettings = [self] {
        if (self) {
            self->menuOpenSettings();
        }
    };
    auto* view = new NotchPanelView(*model_, *state_, env_.settings, metrics, std::move(callbacks), tab);
    connect(view, &NotchPanelView::bandRestWidthChanged, this, &NotchPanelController::bandWidthChanged);
    return view;
}

std::optional<double> NotchPanelController::iconMidX() const {
    if (!statusItem_) {
        return std::nullopt;
    }
    if (iconAnchor_) {
        return iconAnchor_->x();
    }
    // Before the first click the tray may still know where the icon is.
    // Before the icon is embedded its geometry reads as the desktop's corner: not known yet.
    const QRect g = statusItem_->geometry();
    return g.isValid() && !g.isEmpty() && g.topLeft() != QPoint(0, 0) ? std::optional<double>(g.center().x())
                                                                      : std::nullopt;
}

void NotchPanelController::positionUnderIcon(const ScreenDescription& screen) {
    placeDropdown(PanelFrames::underIcon(screen, iconMidX()));
}

void NotchPanelController::placeDropdown(const QRectF& frame) {
    NotchPanelView* view = panelView();
    // Without a compositor the window is the card alone, where the card would sit in the frame.
    if (panelComposited_ == false && view && view->card()) {
        panel_->setGeometry(frameRect(PanelFrames::cardFrame(frame, QSizeF(view->card()->size()))));
        return;
    }
    panel_->setGeometry(frameRect(frame));
}

// --- opening and closing ---

void NotchPanelController::show() {
    if (!model_) {
        return;
    }
    if (!placesWindows()) {
        showAnchoredToWindow();
        return;
    }
    const auto screen = panelScreen();
    rebuildPanelIfScreenChanged(screen);
    // A compositor that came or went since the panel was built: built again for the desktop as it is.
    if (panel_ && !state_->revealed() && panelComposited_ != composited()) {
        dropPanel();
    }
    if (!panel_) {
        makePanel(screen);
    }
    if (!screen) {
        return;
    }
    bandPresented_ = false;
    const auto placement =
        PanelFrames::placement(screen->hasNotch(), settings().notchWidget(), anchorsUnderIcon());
    if (placement == PanelFrames::Placement::underIcon) {
        positionUnderIcon(*screen);
    } else if (placement == PanelFrames::Placement::underNotch) {
        placeDropdown(PanelFrames::openFrame(placement, *screen, iconMidX()));
    } else {
        panel_->setGeometry(frameRect(PanelFrames::openFrame(placement, *screen, iconMidX())));
    }
    revealPanel();
}

void NotchPanelController::showAnchoredToWindow() {
    // Norlo cannot place its windows here: the panel is a child of the main window, which the compositor
    // places over it. (A pop-up, the one kind of window placed relative to another, takes the pointer's
    // last press, and a click on a tray icon in another program gives none.) Without the window on screen
    // to hang from, the window itself opens.
    QWidget* window = mainWindow_;
    if (!window || !window->isVisible() || window->isMinimized()) {
        openMainWindow();
        return;
    }
    if (!panel_) {
        makePanel(panelScreen());
    }
    bandPresented_ = false;
    panel_->hangFrom(window);
    panel_->setGeometry(
        frameRect(PanelFrames::overWindow(QRectF(window->geometry()), PanelFrames::dropdownSize)));
    revealPanel();
}

void NotchPanelController::revealPanel() {
    panel_->setWindowOpacity(1);
    panel_->showKey();
    // Shown again, the window would hand the focus back to the control that had it last, with the keyboard's
    // ring if keys had brought it there: every opening starts at the first stop, unringed.
    if (NotchPanelView* view = panelView()) {
        if (const std::vector<QWidget*> stops = tabStops(view); !stops.empty()) {
            restoreFocus(stops.front(), false);
        }
    }
    removeMonitors();
    installMonitors();
    QPointer<NotchPanelController> self(this);
    // A closing before the reveal lands (the welcome's window opening at launch) cancels it: the panel
    // would count as open while hidden, and the next click on the icon would only close it.
    revealPending_ = true;
    after(0, [self, opening = ++openings_] {
        if (self && self->openings_ == opening) {
            self->revealPending_ = false;
            self->setRevealed(true);
        }
    });
}

bool NotchPanelController::openOrOpening() const {
    return state_->revealed() || revealPending_;
}

void NotchPanelController::hide() {
    ++openings_;
    revealPending_ = false;
    setRevealed(false);
    removeMonitors();
    QPointer<NotchPanelController> self(this);
    after(hideFallbackMs, [self] {
        if (!self || self->state_->revealed()) {
            return;
        }
        if (self->settings().notchWidget()) {
            self->applyBandVisibility();
            // Where the band cannot show (no notched screen, the welcome, a hidden bar) the panel goes.
            if (self->panel_ && !self->screens().notchScreen()) {
                self->panel_->hide();
            }
        } else if (self->panel_) {
            self->panel_->hide();
        }
        // What the open panel drew with is freed by now; without a release the allocator keeps those pages
        // (beside a window opened from the panel, which is built meanwhile).
        MemoryRelease::releaseSoon(MemoryRelease::Scope::freedMemory);
    });
}

void NotchPanelController::present() {
    if (launchPending_) {
        return; // the start, once the tray is known, shows Norlo
    }
    if (windowed()) {
        openMainWindow(); // no tray: the window is what Norlo shows
        return;
    }
    if (auto primary = screens().primary()) {
        invokingDisplay_ = primary->displayID;
    } else if (auto pointer = screens().screenAt(screens().cursorPosition())) {
        invokingDisplay_ = pointer->displayID;
    }
    if (!state_->revealed()) {
        show();
    }
}

void NotchPanelController::reopen() {
    // The window the user has (shown or minimised) comes forward as it is; the panel is for a start with
    // nothing of Norlo's on screen, and would otherwise drop over the window.
    if (mainWindow_ && mainWindow_->isVisible() && !launchPending_) {
        openMainWindow();
        return;
    }
    present();
}

void NotchPanelController::toggle() {
    if (settings().clickAction() == ClickAction::menu) {
        showContextMenu();
        return;
    }
    std::optional<ScreenDescription> screen;
    if (iconAnchor_) {
        screen = screens().screenAt(*iconAnchor_);
    }
    if (!screen) {
        screen = screens().screenAt(screens().cursorPosition());
    }
    if (screen) {
        invokingDisplay_ = screen->displayID;
    }
    if (state_->revealed()) {
        hide();
    } else {
        show();
    }
}

void NotchPanelController::setRevealed(bool revealed) {
    state_->setRevealed(revealed, !reduceMotion());
}

void NotchPanelController::installMonitors() {
    // Clicks and keys anywhere in this application pass through here while the panel is open.
    qApp->installEventFilter(this);
    monitorsInstalled_ = true;
}

void NotchPanelController::removeMonitors() {
    if (qApp) {
        qApp->removeEventFilter(this);
    }
    monitorsInstalled_ = false;
}

bool NotchPanelController::eventFilter(QObject* watched, QEvent* event) {
    // A menu that is up (the icon's own) takes its clicks and keys itself: choosing an item or leaving it
    // with Escape is no click outside the panel.
    if (!monitorsInstalled_ || QApplication::activePopupWidget() != nullptr) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            QPointer<NotchPanelController> self(this);
            after(0, [self] {
                if (self) {
                    self->hide();
                }
            });
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            QPointer<QWidget> window = widget->window();
            QPointer<NotchPanelController> self(this);
            after(0, [self, window] {
                if (self) {
                    self->dismissIfOutside(window);
                }
            });
        }
    }
    return false;
}

bool NotchPanelController::isStatusItemWindow(const QWidget* window) {
    // On an X11 tray the icon is a small embedded widget of this application.
    return window && qstrcmp(window->metaObject()->className(), "QSystemTrayIconSys") == 0;
}

void NotchPanelController::dismissIfOutside(QWidget* window) {
    if (!state_->revealed() || settings().switchingActivationPolicy()) {
        return;
    }
    if (window == panel_.data() || isStatusItemWindow(window)) {
        return; // a click on the tray icon is the icon's own action
    }
    hide();
}

void NotchPanelController::focusChanged() {
    if (!state_->revealed() || !panel_) {
        return;
    }
    // Focus moving to another application closes the panel; a window of ours keeps it open.
    QPointer<NotchPanelController> self(this);
    after(0, [self] {
        if (self && self->state_->revealed() && !QApplication::activeWindow() &&
            !QGuiApplication::focusWindow() && !self->settings().switchingActivationPolicy()) {
            self->hide();
        }
    });
}

// --- the main window ---

void NotchPanelController::openMainWindow() {
    hide();
    if (!model_) {
        return;
    }
    if (!mainWindow_) {
        if (!env_.mainWindow) {
            return;
        }
        auto* notice = new TrayNotice(*trayHost_, settings());
        mainWindow_ = env_.mainWindow(
            *model_,
            [self = QPointer<NotchPanelController>(this)] {
                if (self && self->requestQuit) {
                    self->requestQuit();
                }
            },
            notice, [self = QPointer<NotchPanelController>(this)] { return self && self->windowed(); });
        if (!mainWindow_) {
            delete notice;
            return;
        }
        notice_ = notice;
        // With no tray, closing the window quits (the quit rules decide); a quit that does not happen
        // brings the window back.
        QPointer<NotchPanelController> self(this);
        new QuitOnClose(
            mainWindow_, [self] { return self && self->windowed() && !self->somethingShows(); },
            [self] { return !self || self->askToQuit(); },
            [self] {
                if (self) {
                    self->openMainWindow();
                }
            });
    }
    if (model_->showingWelcome()) {
        sizeMainWindow(welcomeContentSize(), false);
    }
    // A minimised window is shown again as it was: show() alone leaves it minimised.
    if (mainWindow_->isMinimized()) {
        mainWindow_->showNormal();
    } else {
        mainWindow_->show();
    }
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

QSize NotchPanelController::welcomeContentSize() const {
    // The welcome's size, taller where the window holds more than the welcome (the no-tray notice above
    // it, the machine's note inside it): nothing of it is squeezed or cut.
    QSize size = welcomeWindowSize;
    if (!mainWindow_) {
        return size;
    }
    int extra = 0;
    if (notice_ && notice_->isVisibleTo(mainWindow_)) {
        extra += notice_->hasHeightForWidth() ? notice_->heightForWidth(size.width())
                                              : notice_->sizeHint().height();
    }
    if (auto* welcome = mainWindow_->findChild<QWidget*>(QString::fromLatin1(welcomeObjectName));
        welcome != nullptr && welcome->hasHeightForWidth()) {
        extra += std::max(0, welcome->heightForWidth(size.width()) - size.height());
    }
    size.setHeight(size.height() + extra);
    return size;
}

void NotchPanelController::sizeMainWindow(QSize contentSize, bool animated) {
    if (!mainWindow_) {
        return;
    }
    QWidget* w = mainWindow_;
    const QRect current = w->geometry();
    // The sizes are the content's: a menu bar in the window sits above it.
    const QSize size = MainWindowSize::windowFor(*w, contentSize);
    // Never above the size the window has now: a window smaller than its minimum is resized at once, so
    // the growth would jump to its end at the old corner before it slid to the centre.
    w->setMinimumSize(size.boundedTo(current.size()));
    const QRect target(current.center().x() - size.width() / 2, current.center().y() - size.height() / 2,
                       size.width(), size.height());
    const QSize lasting = MainWindowSize::windowFor(
        *w, model_ && model_->showingWelcome()
                ? contentSize
                : QSize(MainWindowSize::minimumWidth, MainWindowSize::minimumHeight));
    if (animated && !reduceMotion() && w->isVisible()) {
        auto* grow = new QPropertyAnimation(w, "geometry", w);
        grow->setDuration(250);
        grow->setEasingCurve(QEasingCurve::InOutCubic);
        grow->setEndValue(target);
        connect(grow, &QPropertyAnimation::finished, w, [w, lasting] { w->setMinimumSize(lasting); });
        grow->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    w->setGeometry(target);
    w->setMinimumSize(lasting);
}

// --- the status item ---

void NotchPanelController::install() {
    if (!settings().showMenuBar() || statusItem_) {
        return;
    }
    statusItem_ = new QSystemTrayIcon(this);
    drawnContent_.reset();
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context) {
            return; // the tray shows the context menu itself
        }
        const QRect g = statusItem_ ? statusItem_->geometry() : QRect();
        setIconAnchor(g.isValid() && !g.isEmpty() ? QPointF(g.center()) : QPointF(QCursor::pos()));
        toggle();
    });
    // The menu always holds its items: a tray host that reads the menu's layout without announcing that
    // it opens it (Xfce's) would find it empty otherwise. It follows what it shows (the preset, a boost,
    // the fans, the language) as that changes, and once more just before it shows.
    auto* menu = new QMenu();
    connect(menu, &QMenu::aboutToShow, this, &NotchPanelController::refreshTrayMenu);
    trayMenu_ = menu;
    trayMenuFilledFor_.reset();
    refreshTrayMenu();
    statusItem_->setContextMenu(menu);
    drawMenuBarItem();
    statusItem_->show();
    if (variable("NORLO_DEBUG")) {
        const QRect g = statusItem_->geometry();
        std::fprintf(stderr, "status item installed: button=true visible=%s length=%g\n",
                     statusItem_->isVisible() ? "true" : "false",
                     g.isEmpty() ? double(trayPixelSizes[1]) : double(g.width()));
    }
}

void NotchPanelController::removeStatusItem() {
    if (!statusItem_) {
        return;
    }
    statusItem_->hide();
    delete statusItem_;
    statusItem_ = nullptr;
    deleteTrayMenu();
    drawnContent_.reset();
}

void NotchPanelController::deleteTrayMenu() {
    // Emptied first: a menu deleted with its items in it leaves the copies the tray's D-Bus menu made of
    // them behind (it hears of the items' removal only while it is still a menu).
    if (trayMenu_) {
        trayMenu_->clear();
    }
    delete trayMenu_.data();
    trayMenuFilledFor_.reset();
}

MenuBarStripContent NotchPanelController::menuBarContent() const {
    return MenuBarStripContent::of(*model_, settings());
}

void NotchPanelController::setNeedsMenuBarRedraw() {
    if (menuBarRedrawPending_ || !statusItem_) {
        return;
    }
    menuBarRedrawPending_ = true;
    QPointer<NotchPanelController> self(this);
    after(0, [self] {
        if (self) {
            self->menuBarRedrawPending_ = false;
            self->drawMenuBarItem();
        }
    });
}

void NotchPanelController::drawMenuBarItem() {
    if (!statusItem_ || !model_) {
        return;
    }
    const SheetModel& m = *model_;
    const MenuBarStripContent content = menuBarContent();
    // The display frame moves the readings many times a second; the image changes only with its content.
    if (content != drawnContent_) {
        drawnContent_ = content;
        // Drawn at the sizes the tray asks for, when it asks.
        statusItem_->setIcon(QIcon(new TrayIconEngine(content, trayPlates_)));
        ++menuBarRenders_;
    }
    const bool standIn = m.service().isSimulated() && m.service().machineNote();
    QString tip = "Norlo \xE2\x80\x94 ";
    if (!m.hasTemperature()) {
        tip += toQString(L("no reading"));
    } else if (standIn) {
        tip += toQString(
            L("%@, simulated", {formatTemperature(settings().temperatureUnit(), m.displayTemp(), 0)}));
    } else {
        tip += toQString(formatTemperature(settings().temperatureUnit(), m.displayTemp(), 0));
    }
    const auto fans = m.service().fans();
    for (size_t i = 0; i < fans.size() && i < 2; ++i) {
        tip += "\n" + toQString(fans[i].displayName()) + ": " +
               toQString(L("%@ RPM", {menuBarFanText(m, int(i))}));
    }
    if (auto note = m.controlNote()) {
        tip += "\n" + toQString(*note);
    }
    if (tip != statusItem_->toolTip()) {
        statusItem_->setToolTip(tip);
    }
}

NotchPanelController::TrayMenuState NotchPanelController::trayMenuState() const {
    TrayMenuState state;
    state.language = settings().languageGeneration();
    if (model_) {
        state.fans = !model_->service().fans().empty();
        state.preset = model_->preset();
        state.leaseActive = model_->leaseActive();
    }
    return state;
}

void NotchPanelController::refreshTrayMenu() {
    if (!trayMenu_) {
        return;
    }
    const TrayMenuState now = trayMenuState();
    // Refilled only when what it shows changed: every refill is a new layout sent to the tray host.
    if (trayMenuFilledFor_ == now) {
        return;
    }
    trayMenuFilledFor_ = now;
    fillContextMenu(*trayMenu_);
}

void NotchPanelController::showContextMenu() {
    if (!statusItem_ || !trayMenu_) {
        return;
    }
    trayMenu_->popup(QCursor::pos()); // aboutToShow fills it
}

void NotchPanelController::fillContextMenu(QMenu& menu) {
    menu.clear();
    menu.addAction(toQString(L("Open Norlo")), this, &NotchPanelController::menuOpenNorlo);
    menu.addAction(toQString(L("Settings\xE2\x80\xA6")), this, &NotchPanelController::menuOpenSettings);
    if (model_ && !model_->service().fans().empty()) {
        menu.addSeparator();
        for (FanPreset preset : allFanPresets) {
            QAction* a = menu.addAction(toQString(displayName(preset)));
            a->setCheckable(true);
            a->setChecked(model_->preset() == preset);
            a->setData(toQString(std::string(toString(preset))));
            connect(a, &QAction::triggered, this, [this, a] { menuApplyPreset(a->data().toString()); });
        }
        menu.addSeparator();
        menu.addAction(toQString(L(model_->leaseActive() ? "Take back" : "Boost for 60 s")), this,
                       &NotchPanelController::menuToggleBoost);
        menu.addAction(toQString(L("Return to Auto")), this, &NotchPanelController::menuReturnToAuto);
    }
    menu.addSeparator();
    menu.addAction(toQString(L("Quit Norlo")), this, &NotchPanelController::menuQuit);
}

void NotchPanelController::menuOpenNorlo() {
    openMainWindow();
}

void NotchPanelController::menuOpenSettings() {
    (env_.events ? *env_.events : AppEvents::shared()).post(AppEvents::showSettingsName);
}

void NotchPanelController::menuApplyPreset(const QString& rawValue) {
    if (!model_) {
        return;
    }
    if (auto preset = parseFanPreset(rawValue.toStdString())) {
        model_->applyPreset(*preset);
    }
}

void NotchPanelController::menuToggleBoost() {
    if (!model_ || model_->service().fans().empty()) {
        return;
    }
    if (model_->leaseActive()) {
        model_->endLease(true);
    } else {
        model_->armLease(LeaseKind::boost, 60.0);
    }
}

void NotchPanelController::menuReturnToAuto() {
    if (model_) {
        model_->returnToAuto();
    }
}

void NotchPanelController::menuQuit() {
    askToQuit();
}

} // namespace norlo
