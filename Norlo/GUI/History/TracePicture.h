#pragma once
// A chart's trace (its area and its line) kept as a picture: drawn anew when what it shows changes, and,
// when the series only moved on by whole samples, moved left by whole device pixels with only its two ends
// drawn again (see TraceScroll). Antialiasing a smooth area and its line is the dearest part of a chart.

#include <cmath>
#include <functional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace norlo {

class TracePicture {
public:
    static constexpr double lineWidth = 1.6;
    static constexpr double fillOpacity = 0.14;
    // Columns of the picture left of where the curve starts, where a curve moved by under half a pixel fits.
    static constexpr int marginPixels = 1;

    // What the picture shows.
    struct Key {
        std::vector<double> values;
        double lo = 0;
        double hi = 0;
        QSizeF size;
        QColor color;
        bool morphing = false; // a custom chart's reading, drawn by its own shapes: never moved
        double scale = 1;
        bool operator==(const Key& other) const;
    };
    // Draws the whole trace (area, then line) over `size` from (0, 0).
    using Draw = std::function<void(QPainter&, const Key&)>;

    // Brings the picture to `key`: unchanged, moved on, or drawn anew with `draw`. True when it changed.
    bool update(const Key& key, const Draw& draw);
    // Draws the picture anew for `key` with the curve moved right by `offset` points (tests compare a
    // moved picture with one drawn anew at its offset).
    void drawAnew(const Key& key, const Draw& draw, double offset);

    const QImage& image() const { return image_; }
    // Where the curve starts in the picture beyond its margin, in points: 0 when drawn anew, under half a
    // device pixel after a move.
    double offset() const { return offset_; }
    // How many times it was moved rather than drawn anew.
    int moves() const { return moves_; }
    // A move draws each row of its ends on the whole picture, clipped to a band, none copied from another
    // nor drawn on a picture of the band's own (tests compare the two).
    void setDrawsInPlace(bool inPlace) { drawsInPlace_ = inPlace; }

    // The trace's own drawing for a series: the area 14 % of the colour, then a 1.6-point line.
    static void drawSeries(QPainter& p, const Key& key);

private:
    bool move(const Key& key);
    QRectF drawable() const;

    Key key_;
    QImage image_;
    double offset_ = 0;
    int moves_ = 0;
    bool drawsInPlace_ = false;
};

} // namespace norlo
