#include "Norlo/GUI/History/TraceScroll.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/SmoothCurve.h"

namespace norlo {

namespace {

// Segments at the left end drawn again: the first takes its slope from one side only, and the oldest
// samples leaving changes it and the one after.
constexpr std::size_t leftSegments = 2;
// Segments before the newest samples drawn again: the last one's slope came from one side only.
constexpr std::size_t rightSegments = 2;

bool allFinite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

} // namespace

std::optional<TraceScroll> TraceScroll::plan(const std::vector<double>& before,
                                             const std::vector<double>& after, double step, double offset,
                                             double margin, double scale, double lineWidth, int width) {
    const std::size_t n = after.size();
    if (n != before.size() || n < 4 * maxSamples || !(step > 0) || !(scale > 0) || !allFinite(before) ||
        !allFinite(after)) {
        return std::nullopt;
    }
    // The smallest move that lines the kept samples up (the last sample before may have been a bucket
    // still filling, so it is not compared).
    std::size_t k = 0;
    for (std::size_t shift = 1; shift <= maxSamples && k == 0; ++shift) {
        bool lined = true;
        for (std::size_t j = 0; lined && j + shift + 1 < n; ++j) {
            lined = after[j] == before[j + shift];
        }
        if (lined) {
            k = shift;
        }
    }
    if (k == 0) {
        return std::nullopt;
    }
    // The kept segments must be the same curves.
    const auto was = SmoothCurve::controlPoints(before);
    const auto now = SmoothCurve::controlPoints(after);
    if (was.size() != n - 1 || now.size() != n - 1) {
        return std::nullopt;
    }
    const std::size_t keptEnd = n - 1 - k - rightSegments; // segments [leftSegments, keptEnd) are kept
    if (keptEnd <= leftSegments) {
        return std::nullopt;
    }
    for (std::size_t j = leftSegments; j < keptEnd; ++j) {
        if (!(now[j] == was[j + k])) {
            return std::nullopt;
        }
    }

    TraceScroll s;
    s.samples = k;
    const double moved = offset + double(k) * step;
    s.pixels = int(std::lround(moved * scale));
    s.offset = moved - double(s.pixels) / scale;
    // The stroke's half width and a pixel of antialiasing on either side of what changes.
    const double pad = std::ceil(lineWidth * scale / 2) + 2;
    const auto column = [&](std::size_t i) { return (margin + s.offset + double(i) * step) * scale; };
    s.leftColumns = int(std::ceil(column(leftSegments) + pad));
    s.rightColumn = int(std::floor(column(keptEnd) - pad));
    // Each end's part of the curve reaches past its columns, so its own ends stay outside them.
    s.leftLast = leftSegments;
    while (s.leftLast < n - 1 && column(s.leftLast) < s.leftColumns + pad) {
        ++s.leftLast;
    }
    s.rightFirst = keptEnd;
    while (s.rightFirst > 0 && column(s.rightFirst) > s.rightColumn - pad) {
        --s.rightFirst;
    }
    if (s.pixels <= 0 || s.leftColumns >= s.rightColumn || s.rightColumn > width - s.pixels ||
        column(s.leftLast) < s.leftColumns + pad || column(s.rightFirst) > s.rightColumn - pad) {
        return std::nullopt;
    }
    return s;
}

} // namespace norlo
