/*
 * Turns each seat's lane paths into flat float tables. A path is flattened to a polyline,
 * resampled to a fixed number of evenly spaced points, measured, and only then divided by the
 * layout's size; seat and style vectors are added in the same seat order. make() keeps the
 * finished field in a process-wide map that has no lock, and build() does the work without
 * touching that map.
 */
#include "Norlo/GUI/Xray/XrayFlowField.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace norlo {

namespace {

std::map<std::string, XrayFlowField>& cache() {
    // A std::map never moves its entries on insertion, so the references make() hands out stay
    // valid as more ids are added.
    static std::map<std::string, XrayFlowField> fields;
    return fields;
}

double distance(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

} // namespace

void XrayFlowField::appendQuadratic(QPointF from, QPointF control, QPointF to, std::vector<QPointF>& out) {
    for (int k = 1; k <= 10; ++k) {
        // Starts at k = 1 because the caller's list already ends with `from`; the last point is
        // `to` itself, free of rounding.
        out.push_back(k == 10 ? to : quadPoint(from, control, to, k / 10.0));
    }
}

void XrayFlowField::appendCubic(QPointF from, QPointF control1, QPointF control2, QPointF to,
                                std::vector<QPointF>& out) {
    appendCubicSamples(out, from, control1, control2, to, 14);
}

std::vector<QPointF> XrayFlowField::polyline(const XrayPath& path) {
    std::vector<QPointF> out;
    QPointF current(0, 0);
    for (const auto& e : path.elements) {
        switch (e.kind) {
        case XrayPath::Kind::move:
        case XrayPath::Kind::line:
            // A later move is joined to the point before it by a straight segment, as the result
            // is a single polyline.
            out.push_back(e.points[0]);
            current = e.points[0];
            break;
        case XrayPath::Kind::quad:
            appendQuadratic(current, e.points[0], e.points[1], out);
            current = e.points[1];
            break;
        case XrayPath::Kind::cubic:
            appendCubic(current, e.points[0], e.points[1], e.points[2], out);
            current = e.points[2];
            break;
        case XrayPath::Kind::close:
            break;
        }
    }
    return out;
}

std::vector<QPointF> XrayFlowField::resample(const std::vector<QPointF>& points, int count) {
    if (count <= 0) {
        return {};
    }
    if (points.size() < 2) {
        return std::vector<QPointF>(static_cast<std::size_t>(count),
                                    points.empty() ? QPointF(0, 0) : points.front());
    }
    const std::size_t m = points.size();
    std::vector<double> cumulative(m, 0);
    for (std::size_t k = 1; k < m; ++k) {
        cumulative[k] = cumulative[k - 1] + distance(points[k - 1], points[k]);
    }
    const double total = cumulative.back();
    // Points that all coincide have no length to divide; the negated test also catches a NaN
    // total.
    if (!(total > 0)) {
        return std::vector<QPointF>(static_cast<std::size_t>(count), points.front());
    }
    std::vector<QPointF> out;
    out.reserve(static_cast<std::size_t>(count));
    std::size_t s = 1;
    for (int j = 0; j < count; ++j) {
        // A single point sits at the start, which also avoids dividing by zero.
        const double a = count == 1 ? 0 : total * j / (count - 1);
        // s is the end of the segment holding arc length a; a only grows, so the search never goes
        // back. With points (0,0), (10,0), (10,10) and count 5, a runs 0, 5, 10, 15, 20: at 15 it
        // passes cumulative[1] = 10, s becomes 2, f = (15 - 10) / 10 = 0.5 and the point is
        // (10,5).
        if (s < m - 1 && a > cumulative[s]) {
            std::size_t next = m - 1;
            for (std::size_t k = s + 1; k < m; ++k) {
                if (cumulative[k] >= a) {
                    next = k;
                    break;
                }
            }
            s = next;
        }
        const double span = cumulative[s] - cumulative[s - 1];
        // Repeated points make a segment of zero length; its start is taken instead of dividing by
        // zero.
        const double f = span > 0 ? (a - cumulative[s - 1]) / span : 0;
        out.push_back(points[s - 1] + (points[s] - points[s - 1]) * f);
    }
    return out;
}

std::array<float, 4> XrayFlowField::seatVector(const ChassisLayout& layout, const ChassisLayout::Seat& seat) {
    return {static_cast<float>(seat.center.x / layout.width),
            static_cast<float>(seat.center.y / layout.height), static_cast<float>(seat.radius / layout.width),
            seat.clockwise ? -1.0F : 1.0F};
}

std::array<float, 4> XrayFlowField::styleVector(const ChassisLayout::Seat& seat) {
    const double width = 2 * seat.radius;
    const double height = width / std::max(seat.aspect, 0.01);
    // The width cancels out, so this is 1 / aspect either way: radius 10 and aspect 2 give 20
    // wide, 10 high, 0.5. The second form serves a zero radius, and the 0.01 floor caps the result
    // at 100.
    const double fraction = width > 0 ? height / width : 1 / std::max(seat.aspect, 0.01);
    return {seat.style == ChassisLayout::SeatStyle::cutRotor ? 1.0F : 0.0F, static_cast<float>(fraction), 0,
            0};
}

XrayFlowField XrayFlowField::build(const ChassisLayout& layout, const std::string& id,
                                   const LaneSource& lanes) {
    XrayFlowField field;
    field.id = id;
    const double w = layout.width;
    const double h = layout.height;
    auto append = [&](const XrayPath& lane) {
        const auto q = resample(polyline(lane), samplesPerLane);
        double length = 0;
        for (std::size_t k = 1; k < q.size(); ++k) {
            // Measured in layout units, before x and y are divided by different sizes, which would
            // distort slanted stretches.
            length += distance(q[k - 1], q[k]);
        }
        field.laneLengths.push_back(static_cast<float>(w > 0 ? length / w : 0));
        for (const auto& p : q) {
            field.points.push_back(
                {static_cast<float>(w > 0 ? p.x() / w : 0), static_cast<float>(h > 0 ? p.y() / h : 0)});
        }
        ++field.laneCount;
    };
    for (std::size_t i = 0; i < layout.seats.size(); ++i) {
        const auto list = lanes ? lanes(static_cast<int>(i)) : std::vector<XrayPath>{};
        const std::size_t taken = std::min<std::size_t>(list.size(), lanesPerSeat);
        for (std::size_t k = 0; k < taken; ++k) {
            append(list[k]);
        }
        // Short lists are filled up by repeating their last lane: three lanes become 0, 1, 2, 2,
        // 2. A seat without lanes adds none, yet still gets its seat and style entries.
        if (taken > 0) {
            for (std::size_t k = taken; k < lanesPerSeat; ++k) {
                append(list[taken - 1]);
            }
        }
        field.seats.push_back(seatVector(layout, layout.seats[i]));
        field.seatStyle.push_back(styleVector(layout.seats[i]));
    }
    return field;
}

const XrayFlowField& XrayFlowField::make(const ChassisLayout& layout, const std::string& id,
                                         const LaneSource& lanes) {
    auto& fields = cache();
    // On a hit the layout and lanes arguments are ignored, so changed geometry needs a new id.
    if (auto found = fields.find(id); found != fields.end()) {
        return found->second;
    }
    return fields.emplace(id, build(layout, id, lanes)).first->second;
}

bool XrayFlowField::isCached(const std::string& id) {
    return cache().contains(id);
}

} // namespace norlo
