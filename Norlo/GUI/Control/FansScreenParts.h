#pragma once
// The parts of the fans screen's control card, each a small widget over the model.

#include <array>

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/AccessibleButtons.h"

namespace norlo {

class AccentButton;
class AppSettings;
class ChoiceKeys;
class QuietButton;
class SegmentButton;
class SteadyLabelBox;
class V2CurvePlot;
struct Theme;

// "2 of 2 fans responding" … "total 4,180".
class FansCountLine : public QWidget {
    Q_OBJECT
public:
    FansCountLine(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the line prints (and whether the count shows in the warning colour).
    QString shownText() const;
    void follow();

    SheetModel& model_;
    const Theme& theme_;
    QString shown_;
};

// "Both" / "Left" / "Right": one Tab stop, the arrows pick a tab.
class FanTabs : public QWidget, public AccessibleChoiceGroup {
    Q_OBJECT
public:
    FanTabs(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    SegmentButton* tab(int index) const { return tabs_.at(static_cast<std::size_t>(index)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    SheetModel& model_;
    const Theme& theme_;
    std::array<SegmentButton*, 3> tabs_{};
    ChoiceKeys* keys_ = nullptr;
};

// "Control", the fan tabs or the fan's name, and the key label with the range.
class FansHeader : public QWidget {
    Q_OBJECT
public:
    FansHeader(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    FanTabs* tabs() const { return tabs_; }
    QString fanLabel() const;
    QString keyAndRange() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    SheetModel& model_;
    const Theme& theme_;
    FanTabs* tabs_;
    QString shown_; // what the last paint printed after "Control": the key and range, and the fan's name
};

// Auto, Constant RPM, Sensor-based: each applies its mode at once. One Tab stop, the arrows pick a mode.
class ModeSegments : public QWidget, public AccessibleChoiceGroup {
    Q_OBJECT
public:
    ModeSegments(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    SegmentButton* segment(int index) const { return segments_.at(static_cast<std::size_t>(index)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    SheetModel& model_;
    const Theme& theme_;
    std::array<SegmentButton*, 3> segments_{};
    ChoiceKeys* keys_ = nullptr;
};

// The status sentence and, outside Auto, "Return to Auto" and "Apply".
class FansFooter : public QWidget {
    Q_OBJECT
public:
    FansFooter(SheetModel& model, AppSettings& settings, const Theme& theme, QWidget* parent = nullptr);
    QLabel* sentence() const;
    QuietButton* returnToAuto() const { return returnToAuto_; }
    AccentButton* apply() const { return apply_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    SheetModel& model_;
    AppSettings& settings_;
    const Theme& theme_;
    SteadyLabelBox* text_; // the sentence prints the live temperature
    QuietButton* returnToAuto_;
    AccentButton* apply_;
};

// The Auto pane of the fans screen: who is in control, the live speeds, "Take control".
class FansAutoPane : public QWidget {
    Q_OBJECT
public:
    FansAutoPane(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    AccentButton* takeControl() const { return takeControl_; }

private:
    AccentButton* takeControl_;
};

// The chip that links or unlinks the first two fans, between gradient lines.
class LinkChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double chipHeight = 32;
    LinkChip(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QRectF chipRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString caption() const;
    SheetModel& model_;
    const Theme& theme_;
};

// The Constant pane: one card per listed fan, the link chip before the second, and the hint.
class FansConstantPane : public QWidget {
    Q_OBJECT
public:
    FansConstantPane(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
};

// The Sensor-based pane: the steering sensor and the curve's answer, the plot, hints and preset chips.
class FansSensorPane : public QWidget {
    Q_OBJECT
public:
    FansSensorPane(SheetModel& model, AppSettings& settings, const Theme& theme, bool darkScheme,
                   QWidget* parent = nullptr);
    V2CurvePlot* plot() const { return plot_; }

private:
    V2CurvePlot* plot_;
};

} // namespace norlo
