#pragma once
// What the accessible faces of things painted inside one widget share (a reading, a curve's handle):
// each is an element with no object of its own under the widget's interface, which makes it on first
// asking, registers it with Qt's cache and deletes it when it goes itself.

#include <vector>

#include <QAccessible>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace norlo {

// Registers an interface factory, once per process.
template <QAccessible::InterfaceFactory factory> void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

// One element painted in a widget: a leaf whose parent is the widget's interface. A subclass says
// whether its index is still there (isValid), what it is and where it is drawn.
class PaintedElementInterface : public QAccessibleInterface {
public:
    PaintedElementInterface(QWidget* widget, int index) : widget_(widget), index_(index) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    // Where the element is drawn, on the screen (empty once it is gone).
    QRect rect() const override;

protected:
    // Where the element is drawn in the widget's own coordinates; asked only while it is valid.
    virtual QRect localRect() const = 0;
    QWidget* widget() const { return widget_.data(); }
    int index() const { return index_; }

private:
    QPointer<QWidget> widget_;
    int index_;
};

// The element interfaces of one widget's interface, by index: the same interface for an index every
// time, as assistive technology holds on to it. They go with the cache.
class PaintedElementCache {
public:
    PaintedElementCache() = default;
    ~PaintedElementCache();
    PaintedElementCache(const PaintedElementCache&) = delete;
    PaintedElementCache& operator=(const PaintedElementCache&) = delete;

    // The interface of element `index`, made by make(i) for it and for every index before it not asked
    // for yet.
    template <class Make> QAccessibleInterface* at(int index, const Make& make) {
        while (int(ids_.size()) <= index) {
            ids_.push_back(QAccessible::registerAccessibleInterface(make(int(ids_.size()))));
        }
        return QAccessible::accessibleInterface(ids_[std::size_t(index)]);
    }
    // The index of an element's interface made here, or -1.
    int indexOf(const QAccessibleInterface* element) const;

private:
    std::vector<QAccessible::Id> ids_;
};

} // namespace norlo
