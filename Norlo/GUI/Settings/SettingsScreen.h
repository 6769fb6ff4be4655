#pragma once
// The main window's Settings screen: the settings column over the shared store, scrolling inside the
// window (a still picture shows it whole).

#include <QWidget>

namespace norlo {

struct ScreenContext;

QWidget* makeSettingsScreen(const ScreenContext& context, QWidget* parent);

} // namespace norlo
