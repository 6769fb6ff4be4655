#pragma once
// The pane of constant mode: the held speed, what the system would run now, and the capsule slider with
// its automatic-speed marker. It changes the model only through setConstRpm.

#include <QAbstractSlider>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"

namespace norlo {

class EasedAnimation;
class SpringAnimation;
struct Theme;

// The capsule slider. A press or drag anywhere jumps the held speed to the pointer; arrow keys and
// accessibility steps move it by 100 RPM.
class CapsuleSlider : public QAbstractSlider {
    Q_OBJECT
public:
    CapsuleSlider(SheetModel& model, const Theme& theme, bool darkScheme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Where the fill's fraction and the marker's fraction are drawn now.
    double shownFill() const;
    double shownMarker() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    void follow();
    void dragTo(double x);
    void step(int direction);

    SheetModel& model_;
    const Theme& theme_;
    bool dark_;
    bool syncing_ = false;
    SpringAnimation* fill_ = nullptr;
    EasedAnimation* marker_ = nullptr;
};

class ConstantPane : public QWidget {
    Q_OBJECT
public:
    ConstantPane(SheetModel& model, const Theme& theme, bool darkScheme, QWidget* parent = nullptr);
    CapsuleSlider* slider() const { return slider_; }

private:
    SheetModel& model_;
    const Theme& theme_;
    CapsuleSlider* slider_;
    QWidget* header_;
    QWidget* ends_;
};

} // namespace norlo
