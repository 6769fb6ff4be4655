#pragma once
// Records which widgets of a window are painted, for tests that check a model publication that changes
// nothing shown repaints nothing (repaints of a widget that is not opaque reach every widget beneath it).

#include <set>
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "support/ShownWindow.h"

namespace norlo::test {

class PaintedWidgets : public QObject {
public:
    explicit PaintedWidgets(QWidget& root) : root_(root) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintedWidgets() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintedWidgets(const PaintedWidgets&) = delete;
    PaintedWidgets& operator=(const PaintedWidgets&) = delete;

    // Delivers what is pending (work deferred to the next turn of the event loop included), then the class
    // names of the widgets painted since the last call.
    std::set<std::string> take() {
        deliverPending();
        std::set<std::string> out;
        out.swap(seen_);
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == &root_ || root_.isAncestorOf(widget)) {
                seen_.insert(widget->metaObject()->className());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& root_;
    std::set<std::string> seen_;
};

} // namespace norlo::test
