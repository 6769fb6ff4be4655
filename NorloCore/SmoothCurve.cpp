#include "NorloCore/SmoothCurve.h"

#include <cmath>

namespace norlo {

std::vector<SmoothCurve::Segment> SmoothCurve::controlPoints(const std::vector<double>& y) {
    const size_t n = y.size();
    if (n < 2) {
        return {};
    }
    for (double v : y) {
        if (!std::isfinite(v)) {
            return {};
        }
    }
    std::vector<double> d(n - 1);
    for (size_t k = 0; k + 1 < n; ++k) {
        d[k] = y[k + 1] - y[k];
    }
    std::vector<double> m(n);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (size_t k = 1; k + 1 < n; ++k) {
        m[k] = d[k - 1] * d[k] <= 0 ? 0 : (d[k - 1] + d[k]) / 2;
    }
    // Limit segment by segment; a tangent shortened for segment i is what segment i+1 starts from.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (d[i] == 0) {
            m[i] = 0;
            m[i + 1] = 0;
            continue;
        }
        double a = m[i] / d[i];
        double b = m[i + 1] / d[i];
        double sum = a * a + b * b;
        if (sum > 9) {
            double s = 3 / std::sqrt(sum);
            m[i] = s * a * d[i];
            m[i + 1] = s * b * d[i];
        }
    }
    std::vector<Segment> out;
    out.reserve(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        Segment seg{y[i] + m[i] / 3, y[i + 1] - m[i + 1] / 3};
        // Finite samples far apart (near the limits of double) can still overflow a difference.
        if (!std::isfinite(seg.c1) || !std::isfinite(seg.c2)) {
            return {};
        }
        out.push_back(seg);
    }
    return out;
}

} // namespace norlo
