#pragma once
// A row of three capsules over the live model: the preset pill names the selected built-in preset and
// the speed its curve asks for now, and opens a menu of the four presets; the boost pill starts or takes
// back a 60-second boost and shows its countdown as a ring; the Auto pill hands every fan back.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Kit/BoostRules.h"

class QMenu;
class QPainter;

namespace norlo {

struct Theme;
class FrameTimeline;
class SheetModel;
class SpringAnimation;

class PresetPill : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double paddingH = 14;
    static constexpr double paddingV = 9;
    static constexpr double spacing = 6;

    PresetPill(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    QString name() const { return name_; }
    QString speed() const { return speed_; }
    QMenu* menu() const { return menu_; }
    // Another preset cross-fades the pill's name and speed in the spring: 0 shows what it named before,
    // 1 the new one.
    double change() const;
    QString previousName() const { return was_.name; }
    SpringAnimation& changeSpring() const { return *change_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    struct Look {
        QString name;
        QString speed;
    };
    void refresh();
    void paintLook(QPainter& p, const Look& look);
    QPointer<SheetModel> model_;
    const Theme& theme_;
    QString name_;
    QString speed_;
    QMenu* menu_;
    Look was_;
    SpringAnimation* change_;
};

class BoostPill : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double paddingH = 14;
    static constexpr double spacing = 8;

    BoostPill(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    const BoostState& state() const { return state_; }
    QString caption() const;
    // Where the ring goes (none with reduce motion).
    QRectF ringRect() const;
    // 0 shows the countdown, 1 the spin-up arc; in between they cross-fade.
    double wakingBlend() const;
    FrameTimeline& timeline() const { return *timeline_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void refresh();
    void press();
    QPointer<SheetModel> model_;
    const Theme& theme_;
    BoostState state_;
    SpringAnimation* waking_;
    FrameTimeline* timeline_;
    double date_ = 0;
};

class AutoPill : public QAbstractButton {
    Q_OBJECT
public:
    AutoPill(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    const Theme& theme_;
};

class PillRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 8;

    PillRow(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);
    PresetPill* presetPill() const { return preset_; }
    BoostPill* boostPill() const { return boost_; }
    AutoPill* autoPill() const { return auto_; }

private:
    PresetPill* preset_;
    BoostPill* boost_;
    AutoPill* auto_;
};

} // namespace norlo
