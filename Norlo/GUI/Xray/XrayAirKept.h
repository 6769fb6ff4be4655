#pragma once
// What an air window's memory was left holding by the last frame composed into it: the blocks of pixels
// where it holds the picture below the air alone. The window puts its memories in turn, and each keeps
// what was put from it. A frame composed into one again need not copy the picture below where it was
// copied before and the frame is still clear: most of the air's extent, between the lanes.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include "Norlo/GUI/Kit/X11FrameWindow.h"

namespace norlo {

struct XrayAirKept {
    // What the blocks are of: the memory's size, the place of its first pixel in the pictures composed
    // into it (device pixels), and the view's count of changes to the picture below.
    QSize pixels;
    QPoint at;
    quint64 belowVersion = 0;
    bool valid = false;
    std::uint64_t use = 0; // the window's count of images over the memory, at the last one taken
    // One a block of XrayCoverage::keptBlock pixels, each row's whole blocks after the row before: set
    // where the memory holds the picture below alone.
    std::vector<uchar> belowOnly;

    int blocksPerRow() const;
    // The blocks for a frame composed into memory of `pixels`, at `at` in the picture below of `version`:
    // as recorded when the record is of the same, else none set. The caller composes, keeping them, then
    // marks what else it writes.
    uchar* begin(QSize size, QPoint place, quint64 version);
    // Something other than the picture below was written over `rect` (the memory's pixels).
    void written(const QRect& rect);
    // Nothing recorded holds: something was written that no record follows.
    void forget() { valid = false; }
};

// The records of one window's memories.
class XrayAirKeptRecords {
public:
    // Records of memories no longer used are let go past this many.
    static constexpr std::size_t keptRecords = 6;

    // The record of the memory `use` lies over (null for an image over none of the window's), its blocks
    // forgotten unless the image is the next over that memory since the record's last.
    std::shared_ptr<XrayAirKept> take(X11FrameWindow::MemoryUse use);
    // For another window.
    void clear() { records_.clear(); }

private:
    std::map<std::uint64_t, std::shared_ptr<XrayAirKept>> records_;
};

} // namespace norlo
