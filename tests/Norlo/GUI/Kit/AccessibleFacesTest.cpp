// Qt asks the interface factories once for an object and keeps the answer, and naming a widget while it is
// built already asks. Each case runs in a process of its own, so the widget it builds is the first one
// there: it must still get the application's face, not Qt's.
#include <gtest/gtest.h>

#include <optional>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QWidget>

#include "Norlo/GUI/Kit/AccessibleHandles.h"
#include "Norlo/GUI/Kit/AccessibleReadouts.h"
#include "Norlo/GUI/Kit/GlyphButton.h"

namespace norlo {
namespace {

// A press from assistive technology clicks our buttons at once (Qt's own face only starts an animated
// click that lands a tenth of a second later).
TEST(AccessibleFacesFirstWidget, AButtonBuiltFirstClicksAtOnceFromItsPressAction) {
    GlyphButton button("xmark", 11, 22, "Close");
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), "Close");
    ASSERT_NE(face->actionInterface(), nullptr);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 1);
}

class TwoReadings : public QWidget, public AccessibleReadouts {
public:
    TwoReadings() { setAccessibleName("Readings"); }
    int accessibleReadoutCount() const override { return 2; }
    QString accessibleReadoutLabel(int index) const override { return index == 0 ? "CPU" : "GPU"; }
    QString accessibleReadoutValue(int index) const override { return index == 0 ? "61°C" : "48°C"; }
    QRect accessibleReadoutRect(int index) const override { return {index * 40, 0, 40, 20}; }
};

class OneHandle : public QWidget, public AccessibleHandles {
public:
    OneHandle() { setAccessibleName("Curve"); }
    int accessibleHandleCount() const override { return 1; }
    QString accessibleHandleName(int /*index*/) const override { return "Point 1"; }
    QRect accessibleHandleRect(int /*index*/) const override { return {0, 0, 10, 10}; }
    std::optional<int> accessibleFocusedHandle() const override { return std::nullopt; }
    void focusAccessibleHandle(int /*index*/) override {}
    void stepAccessibleHandle(int /*index*/, int /*direction*/) override {}
    double accessibleHandleValue(int /*index*/) const override { return 2000; }
    void setAccessibleHandleValue(int /*index*/, double /*value*/) override {}
    double accessibleHandleMinimum() const override { return 1200; }
    double accessibleHandleMaximum() const override { return 6200; }
    double accessibleHandleStep() const override { return 100; }
};

// The readings and handles painted inside a widget are its children, though the widget never installed
// anything itself.
TEST(AccessibleFacesFirstWidget, PaintedReadingsBuiltFirstAreElementsOfTheirOwn) {
    TwoReadings readings;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&readings);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->childCount(), 2);
    EXPECT_EQ(face->child(1)->text(QAccessible::Name), "GPU");
    EXPECT_EQ(face->child(1)->text(QAccessible::Value), "48°C");
}

TEST(AccessibleFacesFirstWidget, PaintedHandlesBuiltFirstAreElementsOfTheirOwn) {
    OneHandle handles;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&handles);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0)->text(QAccessible::Name), "Point 1");
}

} // namespace
} // namespace norlo
