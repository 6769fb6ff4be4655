#pragma once
// What every screen (and every piece the window's content pane hosts) is built with. The window fills it
// in; a screen takes it and never reaches into the window.

#include "Norlo/AppCore/Model/SheetModel.h"

namespace norlo {

class AppSettings;
class ScreenEnvironment;

struct ScreenContext {
    SheetModel& model;
    AppSettings& settings;
    // Theme, compact layout and demo switch, with signals when the theme or the layout changes.
    const ScreenEnvironment& environment;
};

} // namespace norlo
