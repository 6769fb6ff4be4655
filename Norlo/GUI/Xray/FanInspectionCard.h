#pragma once
// The card of an inspected laptop fan: name, state badge, live speed, control mode, the button that
// hands the fan back, the drag track that holds it at a speed, and the range line.

#include <optional>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QWidget>

#include "Norlo/GUI/Kit/AccessibleReadouts.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Xray/LaptopInspection.h"
#include "Norlo/GUI/Xray/XrayInk.h"

namespace norlo {

class SheetModel;

// The drag track: a capsule from cool to warm with a thumb. A drag reports x / width of the inner
// track, the hit area reaching 8 points past it on every side.
class FanDragTrack : public QAbstractSlider {
    Q_OBJECT
public:
    explicit FanDragTrack(QWidget* parent = nullptr);

    static constexpr int grow = 8;
    static constexpr int trackHeight = 12;
    static constexpr int steps = 1000;

    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    void setInk(const XrayInk& ink);
    // The track inside the grown hit area.
    QRectF trackRect() const;

signals:
    void dragged(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void dragTo(double x);

    double fraction_ = 0;
    bool dragging_ = false;
    const XrayInk* ink_ = &XrayInk::dark();
};

class XrayAutoButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit XrayAutoButton(QWidget* parent = nullptr);
    void setInk(const XrayInk& ink);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    const XrayInk* ink_ = &XrayInk::dark();
};

// The card of an inspected fan. The laptop's card names the fan as its service does; a chassis host's
// card names it by its seat's label, measures its fill against max(range, 1) and is empty for an index
// without a fan.
class FanInspectionCard : public QWidget, public AccessibleReadouts {
    Q_OBJECT
public:
    FanInspectionCard(SheetModel& model, int index, bool light, QWidget* parent = nullptr);
    FanInspectionCard(SheetModel& model, int index, const QString& label, bool light,
                      QWidget* parent = nullptr);

    static constexpr int cardWidth = 400;
    static constexpr int cardHeight = 98;

    int index() const { return index_; }
    void setLightScheme(bool light);
    void refresh();
    FanDragTrack* track() const { return track_; }
    XrayAutoButton* autoButton() const { return auto_; }
    const FanCardValues& values() const { return values_; }
    // Whether the model reports a fan at the card's index.
    bool hasFan() const;

    // The figures are elements of their own for assistive technology: the speed under the fan's name,
    // and the range's ends.
    int accessibleReadoutCount() const override { return hasFan() ? 3 : 0; }
    QString accessibleReadoutLabel(int index) const override;
    QString accessibleReadoutValue(int index) const override;
    QRect accessibleReadoutRect(int index) const override;

    // The hint under the track as last drawn, between the range's ends, and where it and the ends' figures
    // were drawn.
    const QString& hintShown() const { return hintShown_; }
    const QRectF& hintRect() const { return hintRect_; }
    double hintRoomFrom() const { return hintFrom_; }
    double hintRoomTo() const { return hintTo_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    SheetModel& model_;
    int index_;
    bool light_;
    std::optional<QString> label_; // a chassis host's card
    FanCardValues values_;
    RollingFigures* speed_ = new RollingFigures(this);
    // The card's ground and edge, drawn once: the card is painted again at each of the air's frames beneath
    // it, and its antialiased fill, drawn anew, went to Qt's pool in parts each time.
    PaintCache ground_;
    FanDragTrack* track_ = nullptr;
    XrayAutoButton* auto_ = nullptr;
    QString hintShown_;
    QRectF hintRect_;
    double hintFrom_ = 0;
    double hintTo_ = 0;
};

} // namespace norlo
