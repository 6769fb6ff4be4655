#pragma once
// Holds one of the window's screens in the window's colour scheme, building it anew when the scheme
// changes (every colour of a screen is taken from the theme it was built with).

#include <functional>

#include <QPointer>
#include <QWidget>

namespace norlo {

class ScreenEnvironment;

class SchemedScreenHost : public QWidget {
public:
    // Builds the screen as a child of the host, with the environment's current theme.
    using Build = std::function<QWidget*(const ScreenEnvironment& environment, QWidget* host)>;

    SchemedScreenHost(const ScreenEnvironment& environment, Build build, QWidget* parent);
    QWidget* screen() const { return screen_; }

private:
    void rebuild();

    const ScreenEnvironment& environment_;
    Build build_;
    QPointer<QWidget> screen_;
};

} // namespace norlo
