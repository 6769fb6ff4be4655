#pragma once
// Records what a widget is asked to repaint, for tests that check a change repaints only its own part.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace norlo::test {

class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
    ~PaintRegions() override { widget_.removeEventFilter(this); }
    PaintRegions(const PaintRegions&) = delete;
    PaintRegions& operator=(const PaintRegions&) = delete;

    // Delivers the pending repaints, then what they covered since the last call.
    QRegion take() {
        QCoreApplication::processEvents();
        QRegion out = seen_;
        seen_ = {};
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint) {
            seen_ += static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& widget_;
    QRegion seen_;
};

} // namespace norlo::test
