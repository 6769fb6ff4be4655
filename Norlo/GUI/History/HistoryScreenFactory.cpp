/*
 * Builds the history screen on the context's model and settings, applies the environment's current
 * theme and layout once, then follows both through signal connections.
 */
#include "Norlo/GUI/History/HistoryScreenFactory.h"

#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/Kit/ScreenContext.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"

namespace norlo {

QWidget* makeHistoryScreen(const ScreenContext& context, QWidget* parent) {
    const ScreenEnvironment& environment = context.environment;
    auto* screen = new HistoryScreen(context.model, environment.theme(), HistoryRange::oneMinute,
                                     &context.settings, parent);
    screen->setCompactLayout(environment.compactWindowLayout());
    // The screen is also the connection's context object, so Qt drops the connection when the
    // screen is destroyed and the captured pointer is not used afterwards.
    QObject::connect(&environment, &ScreenEnvironment::themeChanged, screen,
                     [screen, &environment] { screen->setTheme(environment.theme()); });
    QObject::connect(&environment, &ScreenEnvironment::compactWindowLayoutChanged, screen,
                     [screen](bool compact) { screen->setCompactLayout(compact); });
    return screen;
}

} // namespace norlo
