#pragma once
// When a drawn control shows its focus ring, and how it draws it.

class QColor;
class QPainter;
class QRectF;
class QWidget;

namespace norlo {

// Whether a control draws its focus ring: focused, and reached from the keyboard (hasKeyboardFocus).
bool showsFocusRing(const QWidget* widget);
// The keyboard's ring: a line of the accent colour 1.5 wide just inside `rect`, along its rounded corners.
void drawFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& accent);

} // namespace norlo
