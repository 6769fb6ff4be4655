#include "Norlo/GUI/History/HistoryScreenFactory.h"

#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/Window/ScreenFactory.h"
#include "Norlo/GUI/Window/WindowEnvironment.h"

namespace norlo {

QWidget* makeHistoryScreen(const ScreenContext& context, QWidget* parent) {
    const WindowEnvironment& environment = context.environment;
    auto* screen = new HistoryScreen(context.model, environment.theme(), HistoryRange::oneMinute,
                                     &context.settings, parent);
    screen->setCompactLayout(environment.compactWindowLayout());
    QObject::connect(&environment, &WindowEnvironment::themeChanged, screen,
                     [screen, &environment] { screen->setTheme(environment.theme()); });
    QObject::connect(&environment, &WindowEnvironment::compactWindowLayoutChanged, screen,
                     [screen](bool compact) { screen->setCompactLayout(compact); });
    return screen;
}

} // namespace norlo
