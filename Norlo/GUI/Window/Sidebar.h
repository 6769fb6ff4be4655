#pragma once
// The navigation rail on the left of the main window: the identity block, one row per screen and a footer
// with the appearance switch, the version and the quit button. 236 points wide, 76 when collapsed.

#include <functional>
#include <map>
#include <optional>

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/IdentityStyles.h"
#include "Norlo/GUI/Kit/AccessibleButtons.h"

namespace norlo {

class AppSettings;
class SpringAnimation;
class ScreenEnvironment;
class Sidebar;

// One row of the rail: a symbol and, when expanded, the screen's name. A screen reader hears it as an
// item of the list of screens, selected while its screen shows.
class SidebarNavRow : public QAbstractButton, public AccessibleListEntry {
    Q_OBJECT
public:
    SidebarNavRow(Sidebar& sidebar, SheetModel::WindowScreen screen, QWidget* parent);
    SheetModel::WindowScreen screen() const { return screen_; }
    bool isChosenEntry() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Up and Down (Home and End) move through the rows and show each row's screen.
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Sidebar& sidebar_;
    SheetModel::WindowScreen screen_;
};

// The rows' holder: the list of screens, one Tab stop. Draws nothing; the pill is the rail's.
class SidebarNavList : public QWidget, public AccessibleEntryList {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// A small square or labelled button of the rail drawn on a rounded well: collapse, appearance, quit.
class SidebarButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Face { collapse, appearance, quit };
    SidebarButton(Sidebar& sidebar, Face face);
    Face face() const { return face_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Sidebar& sidebar_;
    Face face_;
};

class Sidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr double expandedWidth = 236;
    static constexpr double compactWidth = 76;
    // The window manager draws the title bar here, so the identity block needs less clearance than under
    // a transparent one.
    static constexpr double identityTop = 24;
    static constexpr double identityBottom = 20;
    static constexpr double rowHeight = 34;
    static constexpr double rowGap = 2;
    static constexpr double pillRadius = 9;
    static constexpr double footerButton = 28;
    static constexpr double footerRadius = 8;
    static constexpr double wordmarkSize = 23;

    Sidebar(SheetModel& model, AppSettings& settings, const ScreenEnvironment& environment,
            std::function<void()> toggleCompact, QWidget* parent = nullptr);

    void setCompact(bool compact, bool canExpand);
    bool isCompact() const { return compact_; }
    bool canExpand() const { return canExpand_; }

    const std::vector<SheetModel::WindowScreen>& destinations() const { return destinations_; }
    std::optional<SheetModel::WindowScreen> hovered() const { return hovered_; }
    SidebarNavRow* navRow(SheetModel::WindowScreen screen) const;
    SidebarNavList* navList() const { return list_; }
    SidebarButton* collapseButton() const { return collapse_; }
    SidebarButton* appearanceButton() const { return appearance_; }
    SidebarButton* quitButton() const { return quit_; }
    QString machineLabel() const { return machineLabel_; }

    // Geometry, worked out once per layout: where each row sits and where the pill is drawn now.
    QRectF rowRect(SheetModel::WindowScreen screen) const;
    QRectF pillRect() const;
    QRectF iconRect() const { return iconRect_; }

    // Pointer hover as the rows report it; a late leave of a row no longer hovered changes nothing.
    void rowEntered(SheetModel::WindowScreen screen);
    void rowLeft(SheetModel::WindowScreen screen);
    void navigate(SheetModel::WindowScreen screen);
    // A key on the focused row `from`: selects the row it leads to, which takes the focus.
    void stepSelection(SheetModel::WindowScreen from, int key);

    const ScreenEnvironment& environment() const { return environment_; }
    SheetModel& model() const { return model_; }
    AppSettings& settings() const { return settings_; }
    QSize sizeHint() const override;

signals:
    // The quit button: the application decides whether to ask first.
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildRows();
    void relayout();
    void retranslate();
    void followSelection();
    // The list is one Tab stop: the selected row, or the first when no row is selected.
    void placeRowTabStop();

    SheetModel& model_;
    AppSettings& settings_;
    const ScreenEnvironment& environment_;
    std::function<void()> toggleCompact_;
    bool compact_ = false;
    bool canExpand_ = true;
    std::vector<SheetModel::WindowScreen> destinations_;
    SidebarNavList* list_ = nullptr;
    std::map<SheetModel::WindowScreen, SidebarNavRow*> rows_;
    // The screen whose row was last shown selected, to tell a screen reader which rows changed.
    std::optional<SheetModel::WindowScreen> shownSelection_;
    std::map<SheetModel::WindowScreen, QRectF> rowRects_;
    std::optional<SheetModel::WindowScreen> hovered_;
    SidebarButton* collapse_ = nullptr;
    SidebarButton* appearance_ = nullptr;
    SidebarButton* quit_ = nullptr;
    SpringAnimation* pillY_ = nullptr;
    QRectF iconRect_;
    QRectF wordmarkRect_;
    QRectF versionRect_;
    double footerTop_ = 0;
    QString machineLabel_;
    QImage icon_;
    AppIconStyle iconStyle_ = AppIconStyle::classic;
};

} // namespace norlo
