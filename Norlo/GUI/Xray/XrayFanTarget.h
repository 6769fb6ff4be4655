#pragma once
// The click target over a fan seat: nearly invisible, a faint outline while the pointer is over it.
// Round by default; with a corner radius, a rounded rectangle filling the target (a cut rotor's slot).

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>

namespace norlo {

class EasedAnimation;

class XrayFanTarget : public QAbstractButton {
    Q_OBJECT
public:
    explicit XrayFanTarget(QWidget* parent = nullptr);

    // The hover face eases in and out over the hover time (at once under reduce motion).
    void setHovered(bool hovered);
    bool isHovered() const { return hovered_; }
    // 0 at rest, 1 fully hovered.
    double hoverAmount() const;
    EasedAnimation& hoverEase() const { return *ease_; }
    // The rounded rectangle's corner radius in points; none draws and hits a circle.
    void setCornerRadius(std::optional<double> radius);
    std::optional<double> cornerRadius() const { return corner_; }
    // The hover ring's ink, drawn at the ring opacity (the scheme's cool label colour).
    void setRingColor(const QColor& color);
    QColor ringColor() const { return ring_; }

    // Whether the target shows nothing now (no focus, the hover face eased out): the drawing beneath shows
    // through.
    bool paintsNothing() const;

    // The face's fill and ring opacities at a hover amount.
    static double fillOpacity(double amount);
    static double ringOpacity(double amount);

signals:
    void pointerEntered();
    void pointerLeft();
    void hoverAmountChanged(double amount);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPainterPath shape() const;

    bool hovered_ = false;
    std::optional<double> corner_;
    QColor ring_ = QColor::fromRgb(127, 196, 236);
    EasedAnimation* ease_ = nullptr;
};

} // namespace norlo
