#pragma once
// A series of samples as a drawable path (a line, or an area down to the bottom edge), broken at every
// gap, and the vector arithmetic that lets one series animate into another of a different length.

#include <vector>

#include <QPainterPath>
#include <QSizeF>

namespace norlo {

// A list of values that adds, subtracts and scales element by element; the shorter operand first
// repeats its last value up to the other's length, so extra points grow out of the old end point.
struct SeriesVector {
    std::vector<double> values;

    static SeriesVector zero() { return {}; }

    friend SeriesVector operator+(const SeriesVector& a, const SeriesVector& b);
    friend SeriesVector operator-(const SeriesVector& a, const SeriesVector& b);
    SeriesVector& operator+=(const SeriesVector& other);
    SeriesVector& operator-=(const SeriesVector& other);
    void scale(double factor);
    SeriesVector scaled(double factor) const;
    // The sum of the squares of the finite elements, so a series with gaps still has a finite size.
    double magnitudeSquared() const;

    bool operator==(const SeriesVector& other) const;
};

// from + (to − from) × t: the frame of an animation between two series at progress t.
SeriesVector interpolated(const SeriesVector& from, const SeriesVector& to, double t);

struct SeriesShape {
    std::vector<double> values; // oldest first; a non-finite value is a gap
    double floor = 0;           // drawn on the bottom edge
    double ceil = 1;            // drawn this far below the top edge
    bool closed = false;        // an area down to the bottom edge instead of a line
    bool smooth = false;        // monotone cubic segments instead of straight lines

    static constexpr double topInset = 4;
    static constexpr double minimumSpan = 1e-6;

    // The path in a rectangle of the given size with its origin at (0, 0): one subpath per run of at
    // least two finite values.
    QPainterPath path(QSizeF size) const;
};

// The smoothed shape whose values and domain are animated together while one trace morphs into another.
struct MorphingSeriesShape {
    std::vector<double> values;
    double floor = 0;
    double ceil = 1;
    bool closed = false;

    struct AnimatableData {
        SeriesVector values;
        double floor = 0;
        double ceil = 1;
    };
    AnimatableData animatableData() const { return {{values}, floor, ceil}; }
    void setAnimatableData(const AnimatableData& data);

    QPainterPath path(QSizeF size) const;
};

} // namespace norlo
