#pragma once
// A lane or outline as a list of path elements. Unlike QPainterPath it keeps quadratic curves as they
// were given, which the flow field's flattening relies on (10 samples for a quadratic, 14 for a cubic).

#include <array>
#include <vector>

#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace norlo {

struct XrayPath {
    enum class Kind { move, line, quad, cubic, close };
    struct Element {
        Kind kind = Kind::move;
        std::array<QPointF, 3> points{}; // move/line: [0]; quad: control, to; cubic: c1, c2, to
        bool operator==(const Element&) const = default;
    };

    // Shared between copies: each of the air's frames takes a copy of every lane.
    QList<Element> elements;

    void moveTo(QPointF to);
    void lineTo(QPointF to);
    void quadTo(QPointF control, QPointF to);
    void cubicTo(QPointF control1, QPointF control2, QPointF to);
    void closeSubpath();

    bool isEmpty() const { return elements.empty(); }
    QPainterPath toPainterPath() const;
    bool operator==(const XrayPath&) const = default;

    // An open polyline through the points: a move to the first, a line to each of the rest.
    static XrayPath polyline(const std::vector<QPointF>& points);
};

// The cubic Bézier (1 − t)³·b0 + 3t(1 − t)²·b1 + 3t²(1 − t)·b2 + t³·b3.
QPointF cubicPoint(QPointF b0, QPointF b1, QPointF b2, QPointF b3, double t);
// The quadratic Bézier (1 − t)²·b0 + 2t(1 − t)·b1 + t²·b2.
QPointF quadPoint(QPointF b0, QPointF b1, QPointF b2, double t);
// The points of a cubic at t = k/count for k = 1…count (the start left out, the end exactly b3).
void appendCubicSamples(std::vector<QPointF>& out, QPointF b0, QPointF b1, QPointF b2, QPointF b3, int count);
// The unit vector from a to b, its length floored at 1e-9 so coincident points give a zero vector.
QPointF unitVector(QPointF from, QPointF to);

} // namespace norlo
