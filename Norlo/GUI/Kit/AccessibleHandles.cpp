#include "Norlo/GUI/Kit/AccessibleHandles.h"

#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

namespace norlo {

namespace {

AccessibleHandles* handlesOf(QObject* object) {
    return dynamic_cast<AccessibleHandles*>(object);
}

// One handle. It has no object of its own: the widget's interface creates it, registers it with Qt's
// cache and deletes it when the widget's interface goes.
class HandleInterface : public QAccessibleInterface,
                        public QAccessibleActionInterface,
                        public QAccessibleValueInterface {
public:
    HandleInterface(QWidget* widget, int index) : widget_(widget), index_(index) {}

    bool isValid() const override {
        const AccessibleHandles* h = handles();
        return h != nullptr && index_ < h->accessibleHandleCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* p = parent();
        return p != nullptr ? p->window() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return widget_ ? QAccessible::queryAccessibleInterface(widget_.data()) : nullptr;
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) {
            return {};
        }
        return handles()->accessibleHandleName(index_);
    }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect local = handles()->accessibleHandleRect(index_);
        return {widget_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = widget_->hasFocus() && handles()->accessibleFocusedHandle() == index_;
        s.invisible = !widget_->isVisible();
        s.disabled = !widget_->isEnabled();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) {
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
        if (!isValid() || !widget_->isEnabled()) {
            return;
        }
        if (name == increaseAction()) {
            handles()->stepAccessibleHandle(index_, +1);
        } else if (name == decreaseAction()) {
            handles()->stepAccessibleHandle(index_, -1);
        } else if (name == setFocusAction()) {
            widget_->setFocus(Qt::OtherFocusReason);
            handles()->focusAccessibleHandle(index_);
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
        return isValid() ? QVariant(handles()->accessibleHandleValue(index_)) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok && isValid() && widget_->isEnabled()) {
            handles()->setAccessibleHandleValue(index_, v);
        }
    }
    QVariant maximumValue() const override {
        const AccessibleHandles* h = handles();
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

private:
    AccessibleHandles* handles() const { return widget_ ? handlesOf(widget_.data()) : nullptr; }

    QPointer<QWidget> widget_;
    int index_;
};

// The widget itself: a chart whose children are its handles.
class HandlesWidgetInterface : public QAccessibleWidget {
public:
    explicit HandlesWidgetInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Chart) {}
    ~HandlesWidgetInterface() override {
        for (QAccessible::Id id : children_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    HandlesWidgetInterface(const HandlesWidgetInterface&) = delete;
    HandlesWidgetInterface& operator=(const HandlesWidgetInterface&) = delete;

    int childCount() const override {
        const AccessibleHandles* h = handlesOf(object());
        return h != nullptr ? h->accessibleHandleCount() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // The same interface for an index every time: assistive technology holds on to it.
        while (int(children_.size()) <= index) {
            auto* made = new HandleInterface(widget(), int(children_.size()));
            children_.push_back(QAccessible::registerAccessibleInterface(made));
        }
        return QAccessible::accessibleInterface(children_[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (QAccessible::accessibleInterface(children_[i]) == child) {
                return int(i) < childCount() ? int(i) : -1;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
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
    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* makeInterface(const QString& /*className*/, QObject* object) {
    if (object != nullptr && object->isWidgetType() && handlesOf(object) != nullptr) {
        return new HandlesWidgetInterface(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void AccessibleHandles::installAccessibleHandles() {
    static const bool installed = [] {
        QAccessible::installFactory(&makeInterface);
        return true;
    }();
    (void)installed;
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
    QAccessibleEvent event(widget, QAccessible::LocationChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace norlo
