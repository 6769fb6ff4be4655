#pragma once
// The history screen as the main window builds it.

#include <QWidget>

namespace norlo {

struct ScreenContext;

// The screen on the one-minute range over the window's model, settings and environment.
QWidget* makeHistoryScreen(const ScreenContext& context, QWidget* parent);

} // namespace norlo
