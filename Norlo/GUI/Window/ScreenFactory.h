#pragma once
// Where the window gets each of its screens. Every screen is built fresh whenever the navigation changes
// (its transient state starts over) and deleted when the user moves on.

#include <functional>

#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/ScreenContext.h"

namespace norlo {

// The screen for a navigation entry, parented to `parent`.
QWidget* makeScreen(SheetModel::WindowScreen screen, const ScreenContext& context, QWidget* parent);
// The first-run welcome that replaces the whole layout while `SheetModel::showingWelcome` is true.
// `done` is the welcome-done action of the root view.
QWidget* makeWelcomeScreen(const ScreenContext& context, const std::function<void()>& done, QWidget* parent);
// The band under the screen while fan control is unavailable (shown only then).
QWidget* makeControlStatusBand(const ScreenContext& context, QWidget* parent);
// The banner over the screen after a safety revert, 720 wide and opaque.
QWidget* makeRevertBanner(const ScreenContext& context, QWidget* parent);

// A plain panel with a screen's name, for what is not built yet.
QWidget* makePlaceholderPanel(const QString& name, const ScreenContext& context, QWidget* parent);

} // namespace norlo
