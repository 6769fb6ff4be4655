#pragma once
// A trace whose values animate from one series into another, even one of a different length, and the
// vector arithmetic behind it.

#include <vector>

#include <QPainterPath>
#include <QSizeF>

#include "Norlo/GUI/Kit/SeriesShape.h"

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
