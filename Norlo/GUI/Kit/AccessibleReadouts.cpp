/*
 * Shows the readings painted inside a widget as static-text children, numbered after its real
 * child widgets. Child numbers below the widget count go to QAccessibleWidget; the rest, less that
 * count, are reading indexes, and child, indexOfChild and announceReadouts must agree on this
 * split. Reading interfaces are made on demand and fetch label, value and rectangle from the
 * widget at each call, so a changed value needs an announcement but no update here.
 */
#include "Norlo/GUI/Kit/AccessibleReadouts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "Norlo/GUI/Kit/AccessibleElements.h"

namespace norlo {

namespace {

AccessibleReadouts* readoutsOf(QObject* object) {
    return dynamic_cast<AccessibleReadouts*>(object);
}

// One reading.
class ReadoutInterface : public PaintedElementInterface {
public:
    using PaintedElementInterface::PaintedElementInterface;

    // Checked against the current count, since an interface may be held after its reading has
    // gone; the other methods lean on this before they use readouts().
    bool isValid() const override {
        const AccessibleReadouts* r = readouts();
        return r != nullptr && index() < r->accessibleReadoutCount();
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return readouts()->accessibleReadoutLabel(index());
        case QAccessible::Value:
        // The desktop's accessibility bus carries a static text's name and description but not its
        // value text: the reading goes in the description too, so a screen reader says it.
        case QAccessible::Description:
            return readouts()->accessibleReadoutValue(index());
        default:
            return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.readOnly = true;
        s.invisible = !widget()->isVisible();
        return s;
    }

protected:
    QRect localRect() const override { return readouts()->accessibleReadoutRect(index()); }

private:
    AccessibleReadouts* readouts() const { return readoutsOf(widget()); }
};

// The widget itself, whose children are its readings (after any child widgets it has).
class ReadoutsWidgetInterface : public QAccessibleWidget {
public:
    explicit ReadoutsWidgetInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}

    // With 2 child widgets and 3 readings this is 5: children 0 and 1 are the widgets, 2 to 4 the
    // readings.
    int childCount() const override { return QAccessibleWidget::childCount() + readingCount(); }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) {
            return QAccessibleWidget::child(index);
        }
        // With 2 child widgets, child 3 is reading 1; with 3 readings, child 5 would be reading 3,
        // which is out of range and gives null.
        const int reading = index - widgets;
        if (reading < 0 || reading >= readingCount()) {
            return nullptr;
        }
        return readings_.at(reading, [this](int i) { return new ReadoutInterface(widget(), i); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (const int reading = readings_.indexOf(child); reading >= 0) {
            // A cached reading beyond the current count answers -1 here instead of being passed to
            // the base class, which knows only widgets.
            return reading < readingCount() ? QAccessibleWidget::childCount() + reading : -1;
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // A child widget lies over what its parent paints, so it is preferred to a reading beneath
        // it.
        if (QAccessibleInterface* w = QAccessibleWidget::childAt(x, y)) {
            return w;
        }
        const int widgets = QAccessibleWidget::childCount();
        for (int i = 0; i < readingCount(); ++i) {
            QAccessibleInterface* c = child(widgets + i);
            if (c != nullptr && c->rect().contains(x, y)) {
                return c;
            }
        }
        return nullptr;
    }

private:
    int readingCount() const {
        const AccessibleReadouts* r = readoutsOf(object());
        return r != nullptr ? r->accessibleReadoutCount() : 0;
    }

    mutable PaintedElementCache readings_;
};

QAccessibleInterface* makeReadoutsInterface(const QString& /*className*/, QObject* object) {
    if (object != nullptr && object->isWidgetType() && readoutsOf(object) != nullptr) {
        return new ReadoutsWidgetInterface(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void AccessibleReadouts::installAccessibleReadouts() {
    installAccessibleFactory<makeReadoutsInterface>();
}

void AccessibleReadouts::announceReadouts(QWidget* widget) {
    // Leaving here while nothing listens also avoids the query below, which would build an
    // interface for the widget.
    if (widget == nullptr || !QAccessible::isActive()) {
        return;
    }
    const AccessibleReadouts* r = readoutsOf(widget);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (r == nullptr || iface == nullptr) {
        return;
    }
    // Undoes the sum in ReadoutsWidgetInterface::childCount: 5 children less 3 readings leaves 2,
    // so reading 1 is announced as child 3. It holds only if the interface Qt keeps for the widget
    // is of that class, which is why the factory must be registered before Qt first asks.
    const int widgets = iface->childCount() - r->accessibleReadoutCount();
    for (int i = 0; i < r->accessibleReadoutCount(); ++i) {
        // text() gives the reading as both value and description, so both are announced. Every
        // reading is sent, changed or not: 3 readings make 6 events.
        for (QAccessible::Event kind : {QAccessible::ValueChanged, QAccessible::DescriptionChanged}) {
            QAccessibleEvent event(widget, kind);
            event.setChild(widgets + i);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace norlo
