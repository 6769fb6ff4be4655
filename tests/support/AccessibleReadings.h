#pragma once
// What a screen reader finds inside a widget: the value of the element with a given spoken label.

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace norlo::test {

// The value of the element under `widget` whose name is `label`, or "<none>" when there is none. The
// description must say the same (the desktop's accessibility bus passes a text's description on, not its
// value), else "<description: …>".
inline QString accessibleReading(QWidget* widget, const QString& label) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (face == nullptr) {
        return QStringLiteral("<none>");
    }
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        if (child != nullptr && child->text(QAccessible::Name) == label) {
            const QString value = child->text(QAccessible::Value);
            const QString description = child->text(QAccessible::Description);
            return description == value ? value : QStringLiteral("<description: %1>").arg(description);
        }
    }
    return QStringLiteral("<none>");
}

} // namespace norlo::test
