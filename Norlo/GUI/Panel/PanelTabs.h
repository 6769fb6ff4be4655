#pragma once
// The panel's three tabs: the fans tab (tiles, the preset row, a row per fan with a drag-to-set bar, the
// link chip), the sensors tab (a line per sensor group) and the overview tab (headroom, power, trends).

#include <optional>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Panel/PanelBody.h"

namespace norlo {

class AppSettings;
class SheetModel;
class SpringAnimation;

// The tab's content for the panel body.
QWidget* makePanelTab(PanelTab tab, SheetModel& model, AppSettings& settings, const Theme& theme,
                      double width, QWidget* parent);

// The fans tab's rows: each as tall as its tallest part (the impeller or a line of its texts), 10 apart.
struct FanRowMetrics {
    static constexpr int spacing = 10;
    static constexpr int impellerSize = 15;
    // The tallest of the impeller, the name's line and the speed's line.
    static int contentHeight();
    // From one row's top to the next one's.
    static int pitch() { return contentHeight() + spacing; }
};

// A fan's speed bar: shows the held target or the live speed, and a press or drag anywhere on it (or in
// the 6-point margin around it) sets the fan to the fraction under the pointer.
class PanelFanBar : public QAbstractSlider {
    Q_OBJECT
public:
    static constexpr int margin = 6;
    static constexpr int barHeight = 10;
    PanelFanBar(SheetModel& model, int index, const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The bar's own rectangle inside the widget.
    QRectF barRect() const;
    // What the bar draws now: the fill's share and how much of the held look (gradient, solid thumb) shows.
    double shownFraction() const;
    double heldBlend() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setFromPointer(double x);
    void sync();
    QPointer<SheetModel> model_;
    int index_;
    const Theme& theme_;
    // Both follow the model frame by frame, and ease with the spring when the fan becomes held or lets go.
    SpringAnimation* fraction_;
    SpringAnimation* held_;
    bool wasHeld_ = false;
    std::optional<bool> wasFailed_; // the state last painted: a failed fan's bar is dimmed
};

// One chip of the preset row (Auto or a pinned preset).
class PanelPresetChip : public QAbstractButton {
    Q_OBJECT
public:
    PanelPresetChip(const QString& label, bool isAuto, const Theme& theme, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool auto_;
    bool selected_ = false;
    const Theme& theme_;
    SpringAnimation* selection_; // 0 not chosen … 1 chosen
};

class PanelPresetRow : public QWidget {
    Q_OBJECT
public:
    PanelPresetRow(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent = nullptr);
    PanelPresetChip* autoChip() const { return auto_; }
    QList<PanelPresetChip*> slotChips() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refresh();
    QPointer<SheetModel> model_;
    AppSettings& settings_;
    const Theme& theme_;
    PanelPresetChip* auto_;
    QWidget* slots_;
};

class PanelLinkChip : public QAbstractButton {
    Q_OBJECT
public:
    PanelLinkChip(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<SheetModel> model_;
    const Theme& theme_;
    SpringAnimation* link_; // 0 independent … 1 linked
};

} // namespace norlo
