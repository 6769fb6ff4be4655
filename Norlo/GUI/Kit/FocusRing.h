#pragma once
// When a drawn control shows its focus ring, and how it draws it.

class QColor;
class QPainter;
class QPointF;
class QRectF;
class QWidget;

namespace norlo {

// Whether a control draws its focus ring: focused, and reached from the keyboard (hasKeyboardFocus).
bool showsFocusRing(const QWidget* widget);
// The keyboard's ring: a line of the accent colour 1.5 wide just inside `rect`, along its rounded corners.
void drawFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& accent);
// The ring on a face filled with the accent, where an accent ring would not show: the same line in the
// on-accent colour, a point further in.
void drawFocusRingOnAccent(QPainter& painter, const QRectF& rect, double radius, const QColor& onAccent);
// The same ring around one round handle of a control (a curve's dot): a circle of `radius` about `centre`.
void drawDotFocusRing(QPainter& painter, const QPointF& centre, double radius, const QColor& accent);

} // namespace norlo
