#pragma once
// What the window hands down to every screen besides the model and the settings: the colour set in use,
// whether the content area is narrow (compact layout), and the demo switch. Screens read it when built
// and follow its signals; only the root view changes it.

#include <QObject>

#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

class ScreenEnvironment : public QObject {
    Q_OBJECT
public:
    explicit ScreenEnvironment(QObject* parent = nullptr) : QObject(parent) {}

    const Theme& theme() const { return *theme_; }
    bool darkScheme() const { return theme_ == &Theme::dark(); }
    // True when the content beside the sidebar is narrower than 830 points.
    bool compactWindowLayout() const { return compact_; }
    // NORLO_DEMO is exactly "1" (the overview's demonstration mode).
    bool demo() const { return demo_; }
    // NORLO_SNAPSHOT is set: the screen area does not scroll.
    bool snapshotMode() const { return snapshotMode_; }

    void setTheme(const Theme& theme) {
        if (&theme != theme_) {
            theme_ = &theme;
            emit themeChanged();
        }
    }
    void setCompactWindowLayout(bool value) {
        if (value != compact_) {
            compact_ = value;
            emit compactWindowLayoutChanged(value);
        }
    }
    void setDemo(bool value) { demo_ = value; }
    void setSnapshotMode(bool value) { snapshotMode_ = value; }

signals:
    void themeChanged();
    void compactWindowLayoutChanged(bool compact);

private:
    const Theme* theme_ = &Theme::dark();
    bool compact_ = false;
    bool demo_ = false;
    bool snapshotMode_ = false;
};

} // namespace norlo
