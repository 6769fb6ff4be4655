#pragma once
// The main window's content size at open and its smallest, for whoever opens or resizes the window.

#include <QSize>

class QWidget;

namespace norlo {

struct MainWindowSize {
    static constexpr int contentWidth = 1200;
    static constexpr int contentHeight = 820;
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 620;

    // The size `window` takes to give its content `content`: its menu bar, when it has one, sits above.
    static QSize windowFor(const QWidget& window, QSize content);
};

} // namespace norlo
