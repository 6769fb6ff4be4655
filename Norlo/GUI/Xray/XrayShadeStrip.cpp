/*
 * Copies out of a large shade image only the pixels a stroke can reach, so that blending reads
 * short packed runs. The constructor measures each row's span first and copies second, filling the
 * per-row tables that holds, prefetch and the blend read. A default-built or rejected strip has no
 * rows, so holds fails for coverage with a non-empty row and prefetch does nothing.
 */
#include "Norlo/GUI/Xray/XrayShadeStrip.h"

#include <algorithm>

namespace norlo {

XrayShadeStrip::XrayShadeStrip(const QImage& shade, const QImage& reach, QPoint at, int margin) {
    const int top = std::max(0, at.y());
    const int bottom = std::min(shade.height(), at.y() + reach.height());
    if (bottom <= top || shade.format() != QImage::Format_ARGB32_Premultiplied ||
        reach.format() != QImage::Format_Alpha8) {
        return;
    }
    top_ = top;
    const auto rowCount = static_cast<std::size_t>(bottom - top);
    from_.resize(rowCount);
    to_.resize(rowCount);
    index_.resize(rowCount);
    std::size_t kept = 0;
    for (std::size_t r = 0; r < rowCount; ++r) {
        const int y = top + static_cast<int>(r);
        const auto [first, last] =
            XrayCoverage::coveredColumns(reach.constScanLine(y - at.y()), reach.width());
        int from = 0;
        int to = 0;
        if (first < last) {
            // Columns move from reach to shade coordinates, with last exclusive: for at.x 10,
            // margin 2 and columns 3 to 8, the row keeps [11, 20) if the shade is wide enough.
            from = std::clamp(at.x() + first - margin, 0, shade.width());
            to = std::clamp(at.x() + last + margin, 0, shade.width());
        }
        from_[r] = from;
        to_[r] = std::max(from, to);
        kept += static_cast<std::size_t>(to_[r] - from_[r]);
    }
    pixels_.reserve(kept);
    for (std::size_t r = 0; r < rowCount; ++r) {
        // Subtracting from_ lets a reader add a shade column directly: with 9 pixels stored and a
        // row starting at column 14, the index is -5 and column 14 lands at 9.
        index_[r] = static_cast<qsizetype>(pixels_.size()) - from_[r];
        const auto* row = reinterpret_cast<const QRgb*>(shade.constScanLine(top + static_cast<int>(r)));
        pixels_.insert(pixels_.end(), row + from_[r], row + to_[r]);
    }
}

bool XrayShadeStrip::holds(const XrayCoverage::View& coverage, QPoint at) const {
    if (coverage.bits == nullptr) {
        return true;
    }
    bool held = true;
    coverage.eachRow([&](int y, int from, int to, const uchar*) {
        if (to <= from || !held) {
            return;
        }
        const int r = at.y() + y - top_;
        held = r >= 0 && static_cast<std::size_t>(r) < from_.size() &&
               at.x() + from >= from_[static_cast<std::size_t>(r)] &&
               at.x() + to <= to_[static_cast<std::size_t>(r)];
    });
    return held;
}

void XrayShadeStrip::prefetch(int top, int height) const {
    const int first = std::max(0, top - top_);
    const int last = std::min(static_cast<int>(from_.size()), top - top_ + height) - 1;
    if (last < first) {
        return;
    }
    const auto f = static_cast<std::size_t>(first);
    const auto l = static_cast<std::size_t>(last);
    const qsizetype begin = index_[f] + from_[f];
    // Rows are packed in order, so one range from the first row's start to the last row's end
    // covers those between.
    const qsizetype end = index_[l] + to_[l];
    if (end > begin) {
        prefetch(pixels_.data() + begin, static_cast<std::size_t>(end - begin) * sizeof(QRgb));
    }
}

void XrayShadeStrip::prefetch(const void* bytes, std::size_t count) {
    if (bytes == nullptr || count == 0) {
        return;
    }
    static constexpr std::size_t line = 64;
    const auto* at = static_cast<const char*>(bytes);
    // A byte every line's length from the first reaches every line but perhaps the last one's.
    for (std::size_t i = 0; i < count; i += line) {
        __builtin_prefetch(at + i);
    }
    // Starting 60 bytes into a line, 200 bytes touch offsets 60, 124, 188 and 252 in the loop; the
    // last byte, 259, lies one line further.
    __builtin_prefetch(at + count - 1);
}

std::size_t XrayShadeStrip::bytes() const {
    return (pixels_.capacity() * sizeof(QRgb)) + (index_.capacity() * sizeof(qsizetype)) +
           ((from_.capacity() + to_.capacity()) * sizeof(int));
}

} // namespace norlo
