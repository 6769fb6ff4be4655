#pragma once
// One fan's card on the fans screen's constant pane: icon, name, key, live speed and mode, a track the
// user drags to hold a speed, and the range with the fan's summary between its ends.

#include <QAbstractButton>
#include <QAbstractSlider>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloSMC/FanService.h"

namespace norlo {

class LiveImpeller;
class RollingFigures;
struct Theme;

// The speed track of one fan. A press, every move and the release hold the fan at the fraction under
// the pointer (the model floors it at the fan's minimum and caps it at its maximum).
class FanTrack : public QAbstractSlider {
    Q_OBJECT
public:
    static constexpr double trackHeight = 16;
    static constexpr double hitMargin = 6; // the hit area is the track grown by 6 on every side
    static constexpr double thumbWidth = 4;
    static constexpr double thumbHeight = 22;
    static constexpr double radius = 8;
    static constexpr double keyStep = 100; // RPM per arrow key
    static constexpr double dimmedOpacity = 0.4;

    FanTrack(SheetModel& model, std::size_t index, const Theme& theme, QWidget* parent = nullptr);
    // The track's own rectangle inside the widget.
    QRectF trackRect() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void dragTo(double widgetX);
    void holdFraction(double fraction);

    SheetModel& model_;
    std::size_t index_;
    const Theme& theme_;
    double pct_ = 0;
    bool dimmed_ = false;
    double drawnPct_ = -1; // what the last repaint was asked for
    bool drawnDimmed_ = false;
};

class FanCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double cardHeight = 18 + 30 + 12 + FanTrack::trackHeight + 12 + 16 + 16;

    FanCard(SheetModel& model, std::size_t index, const FanInfo& fan, const Theme& theme,
            QWidget* parent = nullptr);
    FanTrack* track() const { return track_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool isActive() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    bool linked() const;
    // Everything the card prints or draws from the model; it is repainted when this changes.
    QString shownState() const;

    SheetModel& model_;
    std::size_t index_;
    FanInfo fan_;
    const Theme& theme_;
    FanTrack* track_;
    LiveImpeller* impeller_;
    RollingFigures* speed_;
    QString shown_;
};

} // namespace norlo
