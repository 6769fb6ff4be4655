/*
 * Shows a custom-painted widget that derives from AccessibleHandles to assistive technology as a
 * chart whose children are sliders. makeInterface picks such widgets out, the chart interface
 * makes one slider interface per handle on demand, and each slider asks the widget afresh for its
 * name, value, rectangle and focus. Requests run the other way, from doAction and setCurrentValue
 * into the widget's virtual methods. The announce functions are the widget's side: it calls them
 * when focus or geometry changes.
 */
#include "Norlo/GUI/Kit/AccessibleHandles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QWidget>

#include "Norlo/GUI/Kit/AccessibleElements.h"

namespace norlo {

namespace {

// A cross-cast, since AccessibleHandles is no QObject. It gives null for a null object, for a
// widget of another kind, and while only the QWidget part of the object exists, as in QWidget's
// own constructor or destructor; callers therefore test the result.
AccessibleHandles* handlesOf(QObject* object) {
    return dynamic_cast<AccessibleHandles*>(object);
}

// One handle.
class HandleInterface : public PaintedElementInterface,
                        public QAccessibleActionInterface,
                        public QAccessibleValueInterface {
public:
    using PaintedElementInterface::PaintedElementInterface;

    // The count is read at each call, because a client may hold this interface after handles are
    // removed: with the count down from 5 to 4, index 4 turns invalid.
    bool isValid() const override {
        const AccessibleHandles* h = handles();
        return h != nullptr && index() < h->accessibleHandleCount();
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) {
            return {};
        }
        return handles()->accessibleHandleName(index());
    }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // The widget may remember a handle while focus is elsewhere, so both are tested. An empty
        // optional equals no index, so then no handle reports focus.
        s.focused = widget()->hasFocus() && handles()->accessibleFocusedHandle() == index();
        s.invisible = !widget()->isVisible();
        s.disabled = !widget()->isEnabled();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) {
            // The caller turns the void pointer back into the requested type, and each base sits
            // at its own address in this object, so the cast to that exact base must come first.
            return static_cast<QAccessibleActionInterface*>(this);
        }
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return nullptr;
    }

    // Actions: the arrow keys' steps, and taking the keyboard focus.
    QStringList actionNames() const override {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        if (!isValid() || !widget()->isEnabled()) {
            return;
        }
        if (name == increaseAction()) {
            handles()->stepAccessibleHandle(index(), +1);
        } else if (name == decreaseAction()) {
            handles()->stepAccessibleHandle(index(), -1);
        } else if (name == setFocusAction()) {
            // The widget takes the focus before the handle does: announceFocus drops events for an
            // unfocused widget, so one sent from focusAccessibleHandle would otherwise be lost.
            widget()->setFocus(Qt::OtherFocusReason);
            handles()->focusAccessibleHandle(index());
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == increaseAction()) {
            return {QKeySequence(Qt::Key_Up).toString()};
        }
        if (name == decreaseAction()) {
            return {QKeySequence(Qt::Key_Down).toString()};
        }
        return {};
    }

    // Value: the handle's speed.
    QVariant currentValue() const override {
        return isValid() ? QVariant(handles()->accessibleHandleValue(index())) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok && isValid() && widget()->isEnabled()) {
            handles()->setAccessibleHandleValue(index(), v);
        }
    }
    QVariant maximumValue() const override {
        const AccessibleHandles* h = handles();
        // Range and step are shared by the widget's handles, so no index is checked here.
        return h != nullptr ? QVariant(h->accessibleHandleMaximum()) : QVariant();
    }
    QVariant minimumValue() const override {
        const AccessibleHandles* h = handles();
        return h != nullptr ? QVariant(h->accessibleHandleMinimum()) : QVariant();
    }
    QVariant minimumStepSize() const override {
        const AccessibleHandles* h = handles();
        return h != nullptr ? QVariant(h->accessibleHandleStep()) : QVariant();
    }

protected:
    QRect localRect() const override { return handles()->accessibleHandleRect(index()); }

private:
    AccessibleHandles* handles() const { return handlesOf(widget()); }
};

// The widget itself: a chart whose children are its handles.
class HandlesWidgetInterface : public QAccessibleWidget {
public:
    explicit HandlesWidgetInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Chart) {}

    // Replaces the base count, so child widgets are not listed and a child's number is its
    // handle's index; announceFocus relies on that.
    int childCount() const override {
        const AccessibleHandles* h = handlesOf(object());
        return h != nullptr ? h->accessibleHandleCount() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        return handles_.at(index, [this](int i) { return new HandleInterface(widget(), i); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int handle = handles_.indexOf(child);
        // The cache can still know a handle that is gone: index 4 with three handles left gives
        // -1. An unknown child's -1 passes through unchanged.
        return handle < childCount() ? handle : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            // The point and rect() are in screen coordinates. Where handles overlap, the lowest
            // index wins.
            if (c != nullptr && c->rect().contains(x, y)) {
                return c;
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const AccessibleHandles* h = handlesOf(object());
        if (h == nullptr || !widget()->hasFocus()) {
            return nullptr;
        }
        auto focused = h->accessibleFocusedHandle();
        return focused ? child(*focused) : nullptr;
    }

private:
    mutable PaintedElementCache handles_;
};

QAccessibleInterface* makeInterface(const QString& /*className*/, QObject* object) {
    // The match is by type, not class name, so subclasses are covered. isWidgetType() is what
    // permits the static_cast below, and a null answer lets Qt go on to other factories.
    if (object != nullptr && object->isWidgetType() && handlesOf(object) != nullptr) {
        return new HandlesWidgetInterface(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void AccessibleHandles::installAccessibleHandles() {
    installAccessibleFactory<makeInterface>();
}

void AccessibleHandles::announceFocus(QWidget* widget, int index) {
    if (!QAccessible::isActive() || widget == nullptr || !widget->hasFocus()) {
        return;
    }
    QAccessibleEvent event(widget, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void AccessibleHandles::announceChange(QWidget* widget) {
    if (!QAccessible::isActive() || widget == nullptr) {
        return;
    }
    // No child is set: one event for the whole widget stands for however many handles moved.
    QAccessibleEvent event(widget, QAccessible::LocationChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace norlo
