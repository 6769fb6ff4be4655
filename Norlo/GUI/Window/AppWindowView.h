#pragma once
// The main window's root view: the first-run welcome, or the sidebar, a 1-point divider and the content
// pane (stats rail, the current screen, the control-status band, and the revert banner over them). It
// decides from its own width whether the sidebar is collapsed and whether the content is compact.

#include <QPointer>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Window/WindowLayoutRules.h"

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace norlo {

class AppSettings;
class EasedAnimation;
class SheetModel;
class Sidebar;
class SpringAnimation;
class StatsRail;

// Rail, screen, band and banner.
class ContentPane : public QWidget {
    Q_OBJECT
public:
    static constexpr double screenVertical = 16;
    static constexpr double bannerSlide = 140;
    static constexpr double screenRise = 10;
    static constexpr double bannerSeconds = 0.38;
    static constexpr double bandSeconds = 0.2;
    // How often a snapshot's plot is fitted again while the layouts above it settle.
    static constexpr int maxFittingRounds = 4;
    // Deeper than the nesting of layouts in any screen.
    static constexpr int layoutDepth = 12;

    ContentPane(SheetModel& model, AppSettings& settings, ScreenEnvironment& environment,
                QWidget* parent = nullptr);

    StatsRail* statsRail() const { return rail_; }
    QWidget* screen() const { return screen_; }
    QWidget* controlStatusBand() const { return band_; }
    QWidget* revertBanner() const { return banner_; }
    // The banner's resting place: centred, its top 76 (112 compact) below the pane's top.
    QRectF bannerRect() const;
    // How far the screen is scrolled; a pane built anew takes it over.
    int scrollOffset() const;
    void setScrollOffset(int offset);

    // A pane hidden this long (its window closed to the tray, or the welcome shown over it) lets go of its
    // screen, whose pictures are the most of the window's memory, and builds it again when it shows. A
    // minimised window keeps it.
    static constexpr int hiddenLetGoMilliseconds = 10000;
    // Lets go of the screen now, unless the pane shows or the screen has a window of its own open (a
    // sheet's edits are not thrown away).
    void letGoOfScreen();

protected:
    // A child that asks for another size (the revert banner's sentence gained a line) is placed again.
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showScreen();
    void buildScreen(bool animated);
    void refreshBand();
    void refreshBanner();
    // Tab goes through the pane as it is seen: the rail, the banner under it, the scroller and the
    // screen, the band at the bottom. Each part joins the window's focus chain at its end when it is
    // built, and they are built at different times.
    void orderTabStops();
    void applyCompact(bool compact);
    void relayout();
    // A snapshot's screen in `area`, unscrolled.
    void placeSnapshotScreen(QRect area);

    SheetModel& model_;
    AppSettings& settings_;
    ScreenEnvironment& environment_;
    StatsRail* rail_;
    QScrollArea* scroll_ = nullptr;
    QWidget* host_;
    QVBoxLayout* hostLayout_;
    QPointer<QWidget> screen_;
    SheetModel::WindowScreen screenNav_ = SheetModel::WindowScreen::overview;
    QPointer<QWidget> band_;
    QPointer<QWidget> banner_;
    EasedAnimation* bannerMotion_;
    QTimer* hiddenTimer_;
    // Where the screen let go of was scrolled and which of its controls had the keyboard (-1: none).
    int lettingGoScroll_ = 0;
    int lettingGoFocus_ = -1;
    bool hiddenByKeys_ = false;    // the focus was the keyboard's when the window was closed
    bool lettingGoByKeys_ = false; // ... and the screen let go of, so its control gets the ring back
    bool fittingSnapshot_ = false;
};

class AppWindowView : public QWidget {
    Q_OBJECT
public:
    AppWindowView(SheetModel& model, AppSettings& settings, QWidget* parent = nullptr);
    ~AppWindowView() override;
    AppWindowView(const AppWindowView&) = delete;
    AppWindowView& operator=(const AppWindowView&) = delete;

    const WindowLayout& layoutState() const { return layout_; }
    bool sidebarCollapsedByUser() const { return sidebarCollapsed_; }
    void toggleSidebar();
    const ScreenEnvironment& environment() const { return environment_; }
    // Draws in one colour set whatever the appearance setting says (the snapshot export).
    void setForcedTheme(const Theme& theme);
    Sidebar* sidebar() const { return sidebar_; }
    ContentPane* contentPane() const { return pane_; }
    QWidget* welcome() const { return welcome_; }
    // Finishes the welcome: the regular layout, and the news posted.
    void welcomeDone();

signals:
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();
    void refreshWelcome();
    void refreshTheme();
    void retranslate();

    SheetModel& model_;
    AppSettings& settings_;
    ScreenEnvironment environment_;
    bool sidebarCollapsed_ = false;
    bool themeForced_ = false;
    WindowLayout layout_;
    Sidebar* sidebar_ = nullptr;
    ContentPane* pane_ = nullptr;
    QPointer<QWidget> welcome_;
    SpringAnimation* sidebarWidth_;
    PaintCache shadow_;
};

} // namespace norlo
