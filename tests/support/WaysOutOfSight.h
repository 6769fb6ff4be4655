#pragma once
// The ways a window leaves sight and comes back, as Qt delivers them on every platform: the table the
// pause-and-resume tests run over.

#include <functional>
#include <vector>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace norlo::test {

struct WayOutOfSight {
    const char* what;
    std::function<void(QWidget&)> away;
    std::function<void(QWidget&)> back;
};

inline std::vector<WayOutOfSight> waysOutOfSight() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {
        {"hidden", [](QWidget& w) { w.hide(); }, [](QWidget& w) { w.show(); }},
        {"minimised", [](QWidget& w) { w.showMinimized(); }, [](QWidget& w) { w.showNormal(); }},
        {"moved off every screen",
         [screen](QWidget& w) { w.move(screen.right() + 400, screen.bottom() + 400); },
         [](QWidget& w) { w.move(20, 20); }},
    };
}

} // namespace norlo::test
