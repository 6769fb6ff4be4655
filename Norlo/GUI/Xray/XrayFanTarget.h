#pragma once
// The round click target over a fan seat: nearly invisible, a faint ring while the pointer is over it.

#include <functional>

#include <QAbstractButton>

namespace norlo {

class XrayFanTarget : public QAbstractButton {
    Q_OBJECT
public:
    explicit XrayFanTarget(QWidget* parent = nullptr);

    void setHovered(bool hovered);
    bool isHovered() const { return hovered_; }

signals:
    void pointerEntered();
    void pointerLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

} // namespace norlo
