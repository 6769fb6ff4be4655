#pragma once
// The symbols views draw beside their texts ("fan", "thermometer.medium", "xmark", ...), each a filled
// vector outline in a unit box (0…1, y downwards), so it stays crisp at any size and takes any ink.

#include <string_view>
#include <vector>

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace norlo::Symbols {

// The outline of a symbol in the unit box; a name not in the table gives the placeholder glyph.
QPainterPath path(std::string_view name);

// Fills the symbol, centred and scaled to fit the box (keeping its square shape), in the ink.
void draw(QPainter& painter, std::string_view name, const QRectF& box, const QColor& ink);

// Whether the name has a drawing of its own.
bool has(std::string_view name);

// Every name with a drawing, in alphabetical order.
std::vector<std::string_view> names();

// The placeholder glyph drawn for unknown names: an outlined rounded square with a dot.
QPainterPath placeholder();

} // namespace norlo::Symbols
