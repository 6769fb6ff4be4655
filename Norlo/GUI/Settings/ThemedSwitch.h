#pragma once
// An on/off capsule with a white knob that slides to the trailing end when on. It is a checkable button:
// a tap anywhere in the capsule flips it, and a value set from the model slides the knob the same way.

#include <QAbstractButton>

namespace norlo {

struct Theme;
class EasedAnimation;

class ThemedSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int switchWidth = 44;
    static constexpr int switchHeight = 26;
    static constexpr double knobSize = 20;
    static constexpr double knobInset = 3;
    static constexpr double slideSeconds = 0.18;

    explicit ThemedSwitch(bool on = false, QWidget* parent = nullptr);

    void setTheme(const Theme& theme);
    // The knob's place between off (0) and on (1) as drawn now.
    double knobPosition() const;
    // The knob's rectangle for a position between 0 and 1.
    static QRectF knobRect(double position);

    QSize sizeHint() const override { return {switchWidth, switchHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void follow(bool on);

    const Theme* theme_;
    EasedAnimation* slide_ = nullptr;
};

} // namespace norlo
