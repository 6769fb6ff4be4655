#pragma once
// When a drawn control shows its focus ring.

class QWidget;

namespace norlo {

// Whether a control draws its focus ring: focused, and reached from the keyboard.
bool showsFocusRing(const QWidget* widget);

} // namespace norlo
