#pragma once
// A chassis's airflow lanes as flat 32-bit tables for the GPU airflow layer: 48 samples per lane in
// normalised coordinates, five lanes per seat, one vector of centre and spin and one of style per seat.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QPointF>

#include "Norlo/GUI/Xray/XrayPath.h"
#include "NorloCore/ChassisLayout.h"

namespace norlo {

struct XrayFlowField {
    static constexpr int samplesPerLane = 48;
    static constexpr int lanesPerSeat = 5;

    std::vector<std::array<float, 2>> points; // x ÷ width, y ÷ height, lane after lane
    int laneCount = 0;
    std::vector<std::array<float, 4>> seats; // centre x ÷ width, centre y ÷ height, radius ÷ width, spin
    std::vector<std::array<float, 4>> seatStyle; // cut-rotor flag, housing height ÷ width, 0, 0
    std::vector<float> laneLengths;              // polyline length ÷ width
    std::string id;

    using LaneSource = std::function<std::vector<XrayPath>(int seat)>;

    // The field cached under `id`, else a new one built from the layout's seats and `lanes`, then cached
    // for the life of the process. The id must determine the lanes. Main thread only.
    static const XrayFlowField& make(const ChassisLayout& layout, const std::string& id,
                                     const LaneSource& lanes);
    // The same without the cache.
    static XrayFlowField build(const ChassisLayout& layout, const std::string& id, const LaneSource& lanes);
    // Whether a field is cached under the id.
    static bool isCached(const std::string& id);

    // A path flattened to one polyline: quadratics as 10 points, cubics as 14, closes add nothing.
    static std::vector<QPointF> polyline(const XrayPath& path);
    static void appendQuadratic(QPointF from, QPointF control, QPointF to, std::vector<QPointF>& out);
    static void appendCubic(QPointF from, QPointF control1, QPointF control2, QPointF to,
                            std::vector<QPointF>& out);
    // `count` points evenly spaced by arc length, first and last kept.
    static std::vector<QPointF> resample(const std::vector<QPointF>& points, int count);

    static std::array<float, 4> seatVector(const ChassisLayout& layout, const ChassisLayout::Seat& seat);
    static std::array<float, 4> styleVector(const ChassisLayout::Seat& seat);
};

} // namespace norlo
