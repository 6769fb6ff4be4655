#pragma once
// Where a redrawn picture differs from the one it replaces, so that a view repaints that part alone: a
// changed label then costs the repaint of a label, not of the whole view and the window around it.

#include <QImage>
#include <QRect>

#include <vector>

namespace norlo {

// The smallest rectangle of pixels in which the two pictures differ: empty when they are the same, the
// whole of the larger one when their sizes or formats differ or either is null.
QRect changedPixels(const QImage& before, const QImage& after);

// Where a mostly transparent picture holds anything: in each band of `bandRows` rows, the runs of columns
// with a pixel that is not wholly transparent, runs less than `gap` pixels apart taken as one. A layer of a
// few labels over a whole view is then composed over those parts alone.
std::vector<QRect> paintedBands(const QImage& image, int bandRows, int gap = 16);

// A rectangle of device pixels as the rectangle of logical points that covers it at a pixel ratio.
QRect coveringPoints(const QRect& pixels, double devicePixelRatio);

} // namespace norlo
