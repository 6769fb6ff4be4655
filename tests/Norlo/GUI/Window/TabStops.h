#pragma once
// The application's own controls that a window's Tab key walks through, for the keyboard tests.

#include <vector>

#include <QAbstractButton>
#include <QByteArray>
#include <QToolButton>
#include <QWidget>

namespace norlo::test {

// The application's own controls shown inside `root` that take the focus from the Tab key (Qt's stock
// widgets draw their own focus by the platform's rules; the language menu is a stock tool button wearing the
// application's ring).
inline std::vector<QWidget*> ownTabStops(QWidget* root) {
    std::vector<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QByteArray cls(w->metaObject()->className());
        const bool own =
            cls.startsWith("norlo::") || cls == "QAbstractButton" || qobject_cast<QToolButton*>(w) != nullptr;
        if (own && (w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(root) && w->isEnabled()) {
            out.push_back(w);
        }
    }
    return out;
}

} // namespace norlo::test
