// One line per screen: each screen's owner replaces its own placeholder line with its screen.
#include "Norlo/GUI/Window/ScreenFactory.h"

#include "Norlo/GUI/Control/FansScreen.h"
#include "Norlo/GUI/Control/PresetsScreen.h"
#include "Norlo/GUI/History/HistoryScreenFactory.h"
#include "Norlo/GUI/Kit/ControlStatusBand.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Panel/RevertBanner.h"
#include "Norlo/GUI/Sensors/SensorsWindowScreen.h"
#include "Norlo/GUI/Settings/SettingsScreen.h"
#include "Norlo/GUI/Settings/WelcomeScreen.h"
#include "Norlo/GUI/Window/PlaceholderPanel.h"
#include "Norlo/GUI/Xray/InsideMacScreen.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

// Takes the panel's name from the screen's own label, so a placeholder reads in the language in
// use when it is built.
QWidget* placeholder(SheetModel::WindowScreen screen, const ScreenContext& c, QWidget* parent) {
    return makePlaceholderPanel(QString::fromStdString(label(screen)), c, parent);
}

} // namespace

// The switch has no default, which lets a compiler that checks enum switches point out a screen
// without a case. Such a value leaves the switch and gets the placeholder, so the caller still
// receives a widget.
QWidget* makeScreen(SheetModel::WindowScreen screen, const ScreenContext& c, QWidget* parent) {
    using WS = SheetModel::WindowScreen;
    // clang-format off
    switch (screen) {
    case WS::overview: return InsideMacScreen::forWindow(c, parent);
    case WS::fans: return makeFansScreen(c, parent);
    case WS::presets: return makePresetsScreen(c, parent);
    case WS::sensors: return new SensorsWindowScreen(c.model, c.settings, c.environment, parent);
    case WS::history: return makeHistoryScreen(c, parent);
    case WS::settings: return makeSettingsScreen(c, parent);
    }
    // clang-format on
    return placeholder(screen, c, parent);
}

QWidget* makeWelcomeScreen(const ScreenContext& c, const std::function<void()>& done, QWidget* parent) {
    auto* screen =
        new WelcomeScreen(c.model, c.model.welcomeDiscovery(), c.environment.theme(), done, {}, parent);
    // The welcome screen is given a theme, not the environment, so each theme change has to be
    // handed to it. The lambda binds to the environment itself and not to `c`, which it must not
    // use after this function returns; with the screen as context, the connection ends when the
    // screen is deleted.
    QObject::connect(&c.environment, &ScreenEnvironment::themeChanged, screen,
                     [screen, &environment = c.environment] { screen->setTheme(environment.theme()); });
    return screen;
}

// Like the welcome screen, the band starts with the theme of the moment and is handed each later
// one through a connection that ends with the band.
QWidget* makeControlStatusBand(const ScreenContext& c, QWidget* parent) {
    auto* band = new ControlStatusBand(c.model, c.environment.theme(), false, parent);
    QObject::connect(&c.environment, &ScreenEnvironment::themeChanged, band,
                     [band, &env = c.environment] { band->setTheme(env.theme()); });
    return band;
}

QWidget* makeRevertBanner(const ScreenContext& c, QWidget* parent) {
    return new RevertBanner(c.model, true, RevertBanner::windowWidth, nullptr, &c.settings, parent);
}

QWidget* makePlaceholderPanel(const QString& name, const ScreenContext& c, QWidget* parent) {
    return new PlaceholderPanel(name, c.environment, parent);
}

} // namespace norlo
