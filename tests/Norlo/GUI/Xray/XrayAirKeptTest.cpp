// An air frame composed into a window's memory that still holds an earlier frame's picture below: the
// pixels are those of a frame composed afresh, whatever the memory held.

#include "Norlo/GUI/Xray/XrayAirKept.h"

#include <array>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/XrayAirComposition.h"
#include "Norlo/GUI/Xray/XrayCoverage.h"
#include "Norlo/GUI/Xray/XraySchematic.h"

namespace norlo {
namespace {

constexpr QRgb scribble = 0xff123456; // what no composition writes

// A premultiplied pixel of `colour` at alpha `a`.
QRgb premultiplied(QRgb colour, int a) {
    return qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), a));
}

// A frame of `size` whose blocks of eight pixels are clear, opaque or translucent by `seed`: a clear block
// every other one or so, moving with the seed as the lanes' dashes move.
QImage frameOf(QSize size, int seed) {
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int kind = ((x / XrayCoverage::keptBlock) + y + seed) % 5;
            row[x] = kind < 3    ? 0
                     : kind == 3 ? premultiplied(0xff2080c0, 255)
                                 : premultiplied(0xffc08020, 40 + ((x * 7 + seed * 13) % 200));
        }
    }
    return frame;
}

QImage belowOf(QSize size, QRgb colour) {
    QImage below(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(below.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            row[x] = colour + static_cast<QRgb>((x + 3 * y) % 16); // opaque, and no two neighbours alike
        }
    }
    return below;
}

// A label's piece: a small translucent patch.
XrayPiece labelAt(QRect rect) {
    QImage patch(rect.size(), QImage::Format_ARGB32_Premultiplied);
    patch.fill(QColor(250, 250, 250, 120));
    return {rect, patch};
}

// The pixels a frame composed afresh into `size` gives.
QImage afresh(const QImage& below, const QImage& frame, const std::vector<XrayPiece>& labels) {
    XrayAirComposition c;
    c.below = below;
    c.area = QRect(QPoint(0, 0), frame.size());
    c.target = QImage(frame.size(), QImage::Format_RGB32);
    c.target.fill(scribble);
    c.labels = labels;
    c.withLabels = !labels.empty();
    c.compose(frame);
    return c.target;
}

// Eight pixels, and the row's whole blocks: a row as the blend takes it, with its blocks' records set where
// `kept` says so. Where a record is set but the memory holds something else, the memory shows that the
// block was left alone.
TEST(XrayAirKeptTest, ARowKeepsClearBlocksThatHoldTheBelowAndWritesTheRest) {
    constexpr int width = 43; // five whole blocks and three pixels
    const QImage below = belowOf(QSize(width, 1), 0xff405060);
    const QImage frame = frameOf(QSize(width, 1), 0);
    const auto* b = reinterpret_cast<const QRgb*>(below.constBits());
    const auto* f = reinterpret_cast<const QRgb*>(frame.constBits());
    std::vector<QRgb> want(b, b + width);
    XrayCoverage::over(want.data(), b, f, width);
    const int blocks = width / XrayCoverage::keptBlock;
    auto clear = [&](int block) {
        for (int x = block * XrayCoverage::keptBlock; x < (block + 1) * XrayCoverage::keptBlock; ++x) {
            if (f[x] != 0) {
                return false;
            }
        }
        return true;
    };
    for (const bool kept : {false, true}) {
        for (const bool lying : {false, true}) {
            SCOPED_TRACE(testing::Message() << (kept ? "records set" : "records clear")
                                            << (lying ? ", the memory scribbled over" : ""));
            std::vector<QRgb> out(width, scribble);
            std::vector<uchar> records(static_cast<std::size_t>(blocks), kept ? 1 : 0);
            if (kept && !lying) {
                std::copy(b, b + width, out.begin());
            }
            XrayCoverage::overKeeping(out.data(), b, f, width, records.data());
            for (int x = 0; x < width; ++x) {
                const int block = x / XrayCoverage::keptBlock;
                const bool leftAlone = block < blocks && kept && clear(block);
                const QRgb expected = leftAlone && lying ? scribble : want[static_cast<std::size_t>(x)];
                EXPECT_EQ(out[static_cast<std::size_t>(x)], expected) << "pixel " << x;
            }
            for (int block = 0; block < blocks; ++block) {
                EXPECT_EQ(records[static_cast<std::size_t>(block)], clear(block) ? 1 : 0)
                    << "block " << block;
            }
        }
    }
}

// Three memories put in turn, as the window's: each frame composed into the next, with the labels and a
// plate written over it, is what a frame composed afresh gives. The picture below changes, the memory is
// used by someone else between two frames, and a frame goes to another size.
TEST(XrayAirKeptTest, FramesComposedIntoKeptMemoryAreThoseComposedAfresh) {
    const std::array<QImage, 2> belows = {belowOf(QSize(61, 12), 0xff304050),
                                          belowOf(QSize(61, 12), 0xff506070)};
    const std::vector<XrayPiece> labels = {labelAt(QRect(9, 2, 12, 3)), labelAt(QRect(40, 7, 5, 4))};
    const QRect plate(26, 4, 13, 5);
    std::array<QImage, 3> memories;
    std::array<std::uint64_t, 3> uses{};
    XrayAirKeptRecords records;
    int kept = 0; // frames composed over a record that held
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const std::size_t which = static_cast<std::size_t>(n) % memories.size();
        const QSize size = n >= 13 ? QSize(53, 12) : QSize(61, 12);
        const quint64 version = n < 7 ? 1 : 2;
        const QImage& below = belows[version - 1].copy(QRect(QPoint(0, 0), size));
        if (memories[which].size() != size) {
            memories[which] = QImage(size, QImage::Format_RGB32);
            memories[which].fill(scribble);
        }
        if (n == 10) {
            // Someone else draws into the memory between its frames.
            memories[which].fill(Qt::red);
            ++uses[which];
        }
        const QImage frame = frameOf(size, n);
        XrayAirComposition c;
        c.below = below;
        c.belowVersion = version;
        c.area = QRect(QPoint(0, 0), size);
        c.target = memories[which];
        c.labels = labels;
        c.withLabels = true;
        c.kept = records.take({which + 1, ++uses[which]});
        ASSERT_NE(c.kept, nullptr);
        kept += c.kept->valid ? 1 : 0;
        c.compose(frame);
        memories[which] = c.target;
        // A plate blended over it on the main thread, marked.
        for (int y = plate.top(); y <= plate.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(memories[which].scanLine(y));
            for (int x = plate.left(); x <= plate.right(); ++x) {
                row[x] = qRgb(qRed(row[x]) / 2, 200, qBlue(row[x]) / 2);
            }
        }
        c.kept->written(plate);

        QImage want = afresh(below, frame, labels);
        for (int y = plate.top(); y <= plate.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(want.scanLine(y));
            for (int x = plate.left(); x <= plate.right(); ++x) {
                row[x] = qRgb(qRed(row[x]) / 2, 200, qBlue(row[x]) / 2);
            }
        }
        ASSERT_EQ(memories[which], want);
    }
    EXPECT_GE(kept, 8) << "the records held for most frames";
}

// The records: forgotten when the memory was used by someone else between two frames, and a memory of
// another window's numbering is none of them.
TEST(XrayAirKeptTest, ARecordHoldsOnlyForTheNextImageOverItsMemory) {
    XrayAirKeptRecords records;
    EXPECT_EQ(records.take({0, 1}), nullptr) << "an image over none of the window's memories";
    std::shared_ptr<XrayAirKept> first = records.take({1, 1});
    first->begin(QSize(16, 2), QPoint(0, 0), 1);
    EXPECT_TRUE(records.take({1, 2})->valid) << "the next image over the memory";
    EXPECT_FALSE(records.take({1, 4})->valid) << "an image between them";
    std::shared_ptr<XrayAirKept> k = records.take({1, 5});
    std::fill(k->begin(QSize(16, 2), QPoint(0, 0), 1), k->belowOnly.data() + k->belowOnly.size(), uchar{1});
    k->written(QRect(7, 1, 2, 1)); // across the two blocks of the second row
    EXPECT_EQ(k->belowOnly, (std::vector<uchar>{1, 1, 0, 0}));
    EXPECT_EQ(k->begin(QSize(16, 2), QPoint(0, 0), 1)[0], 1) << "the same picture below";
    EXPECT_EQ(k->begin(QSize(16, 2), QPoint(0, 0), 2)[0], 0) << "another picture below";
    for (std::uint64_t memory = 2; memory < 20; ++memory) {
        records.take({memory, 1});
    }
    EXPECT_FALSE(records.take({1, 6})->valid) << "let go among memories made since";
}

} // namespace
} // namespace norlo
