#include "Norlo/GUI/Kit/AccessibleReadouts.h"

#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace norlo {

namespace {

AccessibleReadouts* readoutsOf(QObject* object) {
    return dynamic_cast<AccessibleReadouts*>(object);
}

// One reading. It has no object of its own: the widget's interface creates it, registers it with Qt's
// cache and deletes it when the widget's interface goes.
class ReadoutInterface : public QAccessibleInterface {
public:
    ReadoutInterface(QWidget* widget, int index) : widget_(widget), index_(index) {}

    bool isValid() const override {
        const AccessibleReadouts* r = readouts();
        return r != nullptr && index_ < r->accessibleReadoutCount();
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
        if (!isValid()) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return readouts()->accessibleReadoutLabel(index_);
        case QAccessible::Value:
        // The desktop's accessibility bus carries a static text's name and description but not its
        // value text: the reading goes in the description too, so a screen reader says it.
        case QAccessible::Description:
            return readouts()->accessibleReadoutValue(index_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect local = readouts()->accessibleReadoutRect(index_);
        return {widget_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.readOnly = true;
        s.invisible = !widget_->isVisible();
        return s;
    }

private:
    AccessibleReadouts* readouts() const { return widget_ ? readoutsOf(widget_.data()) : nullptr; }

    QPointer<QWidget> widget_;
    int index_;
};

// The widget itself, whose children are its readings (after any child widgets it has).
class ReadoutsWidgetInterface : public QAccessibleWidget {
public:
    explicit ReadoutsWidgetInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    ~ReadoutsWidgetInterface() override {
        for (QAccessible::Id id : readings_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    ReadoutsWidgetInterface(const ReadoutsWidgetInterface&) = delete;
    ReadoutsWidgetInterface& operator=(const ReadoutsWidgetInterface&) = delete;

    int childCount() const override { return QAccessibleWidget::childCount() + readingCount(); }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) {
            return QAccessibleWidget::child(index);
        }
        const int reading = index - widgets;
        if (reading < 0 || reading >= readingCount()) {
            return nullptr;
        }
        // The same interface for an index every time: assistive technology holds on to it.
        while (int(readings_.size()) <= reading) {
            auto* made = new ReadoutInterface(widget(), int(readings_.size()));
            readings_.push_back(QAccessible::registerAccessibleInterface(made));
        }
        return QAccessible::accessibleInterface(readings_[std::size_t(reading)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < readings_.size(); ++i) {
            if (QAccessible::accessibleInterface(readings_[i]) == child) {
                return int(i) < readingCount() ? QAccessibleWidget::childCount() + int(i) : -1;
            }
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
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

    mutable std::vector<QAccessible::Id> readings_;
};

QAccessibleInterface* makeReadoutsInterface(const QString& /*className*/, QObject* object) {
    if (object != nullptr && object->isWidgetType() && readoutsOf(object) != nullptr) {
        return new ReadoutsWidgetInterface(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void AccessibleReadouts::installAccessibleReadouts() {
    static const bool installed = [] {
        QAccessible::installFactory(makeReadoutsInterface);
        return true;
    }();
    (void)installed;
}

void AccessibleReadouts::announceReadouts(QWidget* widget) {
    if (widget == nullptr || !QAccessible::isActive()) {
        return;
    }
    const AccessibleReadouts* r = readoutsOf(widget);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (r == nullptr || iface == nullptr) {
        return;
    }
    const int widgets = iface->childCount() - r->accessibleReadoutCount();
    for (int i = 0; i < r->accessibleReadoutCount(); ++i) {
        for (QAccessible::Event kind : {QAccessible::ValueChanged, QAccessible::DescriptionChanged}) {
            QAccessibleEvent event(widget, kind);
            event.setChild(widgets + i);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace norlo
