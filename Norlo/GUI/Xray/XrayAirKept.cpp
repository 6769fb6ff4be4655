/*
 * Tracks, for each window memory, which pixel blocks still hold only the picture below. For each
 * image, take finds the record and drops its flags if an image was missed, begin hands the flags
 * to the composing, and written then clears those drawn over.
 */
#include "Norlo/GUI/Xray/XrayAirKept.h"

#include <algorithm>

#include "Norlo/GUI/Xray/XrayCoverage.h"

namespace norlo {

int XrayAirKept::blocksPerRow() const {
    // Rounds down: pixels right of the last whole block have no flag.
    return pixels.width() / XrayCoverage::keptBlock;
}

uchar* XrayAirKept::begin(QSize size, QPoint place, quint64 version) {
    // Any mismatch clears every flag, since old ones would describe other pixels.
    if (!valid || size != pixels || place != at || version != belowVersion) {
        pixels = size;
        at = place;
        belowVersion = version;
        belowOnly.assign(static_cast<std::size_t>(blocksPerRow()) * static_cast<std::size_t>(size.height()),
                         0);
    }
    valid = true;
    return belowOnly.data();
}

void XrayAirKept::written(const QRect& rect) {
    const int perRow = blocksPerRow();
    const QRect r = rect & QRect(QPoint(0, 0), pixels);
    if (!valid || r.isEmpty() || r.left() / XrayCoverage::keptBlock >= perRow) {
        return;
    }
    const int first = r.left() / XrayCoverage::keptBlock;
    // A block touched even partly loses its flag; right() is inclusive.
    const int last = std::min(r.right() / XrayCoverage::keptBlock, perRow - 1);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        uchar* row = belowOnly.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(perRow));
        std::fill(row + first, row + last + 1, uchar{0});
    }
}

std::shared_ptr<XrayAirKept> XrayAirKeptRecords::take(X11FrameWindow::MemoryUse use) {
    if (use.memory == 0) {
        return nullptr;
    }
    std::shared_ptr<XrayAirKept>& record = records_[use.memory];
    if (record == nullptr) {
        record = std::make_shared<XrayAirKept>();
    }
    // Record at 4, image 6: image 5 went unrecorded, so the flags are dropped.
    if (use.use != record->use + 1) {
        record->forget(); // something else was drawn there since
    }
    record->use = use.use;
    // Copied first, as the trimming may erase the entry that `record` refers to.
    std::shared_ptr<XrayAirKept> taken = record;
    // A window's memories are made anew with larger numbers: the oldest records are of memories gone.
    while (records_.size() > keptRecords) {
        records_.erase(records_.begin());
    }
    return taken;
}

} // namespace norlo
