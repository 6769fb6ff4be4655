#pragma once
// Points a person moves inside one custom-painted widget (the handles of a curve), offered to assistive
// technology as elements of their own: each has a name, a rectangle, keyboard focus, a value, and
// increase / decrease actions that move it as the Up and Down arrow keys do. A widget takes part by
// deriving from AccessibleHandles and calling installAccessibleHandles() once it is constructed.

#include <optional>

#include <QRect>
#include <QString>

class QWidget;

namespace norlo {

class AccessibleHandles {
public:
    virtual ~AccessibleHandles() = default;

    virtual int accessibleHandleCount() const = 0;
    virtual QString accessibleHandleName(int index) const = 0;
    // The handle's hit area in the widget's own coordinates.
    virtual QRect accessibleHandleRect(int index) const = 0;
    virtual std::optional<int> accessibleFocusedHandle() const = 0;
    virtual void focusAccessibleHandle(int index) = 0;
    // One arrow-key step: +1 as the Up arrow, −1 as the Down arrow.
    virtual void stepAccessibleHandle(int index, int direction) = 0;

    // The value a handle adjusts (a speed), its range and its step.
    virtual double accessibleHandleValue(int index) const = 0;
    virtual void setAccessibleHandleValue(int index, double value) = 0;
    virtual double accessibleHandleMinimum() const = 0;
    virtual double accessibleHandleMaximum() const = 0;
    virtual double accessibleHandleStep() const = 0;

    // Registers the interface factory (once per process).
    static void installAccessibleHandles();
    // Tells assistive technology that handle `index` of the widget took the focus.
    static void announceFocus(QWidget* widget, int index);
    // Tells it that the handles moved or their number changed.
    static void announceChange(QWidget* widget);
};

} // namespace norlo
