#pragma once
// Readings painted inside one widget (the stats rail's figures, a sensor row's temperature, a card's
// speed), offered to assistive technology as elements of their own: each has a spoken label, its value
// as text and a rectangle, and a change of value is announced. A widget takes part by deriving from
// AccessibleReadouts, calling installAccessibleReadouts() once it is constructed, and
// announceReadouts() whenever what it shows changes.

#include <QRect>
#include <QString>

class QWidget;

namespace norlo {

class AccessibleReadouts {
public:
    virtual ~AccessibleReadouts() = default;

    virtual int accessibleReadoutCount() const = 0;
    // What a screen reader says before the value ("CPU", "Left fan").
    virtual QString accessibleReadoutLabel(int index) const = 0;
    // The reading as the widget shows it ("72°C", "2,180 RPM").
    virtual QString accessibleReadoutValue(int index) const = 0;
    // Where the reading is drawn, in the widget's own coordinates.
    virtual QRect accessibleReadoutRect(int index) const = 0;

    // Registers the interface factory (once per process).
    static void installAccessibleReadouts();
    // Tells assistive technology that the readings changed (values, or their number). Cheap when no
    // assistive technology listens.
    static void announceReadouts(QWidget* widget);
};

} // namespace norlo
