#pragma once
// A layer kept as the parts of it that hold anything (the labels of a drawing: a few bands, not a view of
// clear pixels), and their drawing over a part of the view.

#include <vector>

#include <QImage>
#include <QRect>

class QPainter;

namespace norlo {

// A part of a layer that holds anything, in device pixels.
struct XrayPiece {
    QRect rect;
    QImage image;
};

// Blends the parts of a layer kept as pieces (device pixels at `dpr`) over `area` (view points).
void drawPieces(QPainter& p, const std::vector<XrayPiece>& pieces, QRect area, double dpr);

} // namespace norlo
