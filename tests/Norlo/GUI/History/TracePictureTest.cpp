#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/History/TracePicture.h"
#include "Norlo/GUI/History/TraceScroll.h"
#include "support/ImageDifference.h"

using namespace norlo;

namespace {

// 61 samples of a one-minute chart; `at` gives sample i's value.
template <class F> std::vector<double> series(std::size_t first, F at) {
    std::vector<double> v;
    for (std::size_t i = first; i < first + 61; ++i) {
        v.push_back(at(double(i)));
    }
    return v;
}

double wave(double i) {
    return 50 + 8 * std::sin(i * 0.37) + 3 * std::sin(i * 1.9);
}
// Steps and spikes, where the smoothing shortens its slopes.
double steps(double i) {
    const int k = int(i);
    return (k % 7 < 3 ? 40.0 : 55.0) + (k % 11 == 0 ? 9.0 : 0.0);
}
double flatThenRise(double i) {
    return i < 30 ? 45 : 45 + (i - 30) * 0.4;
}

// The plot of a card 402.7 points wide: the samples 6.71 points apart, never whole pixels.
TracePicture::Key key(std::vector<double> values, double scale, double lo = 30, double hi = 70) {
    return {std::move(values), lo, hi, QSizeF(402.7, 112), QColor(10, 132, 255), false, scale};
}

const TracePicture::Draw drawSeries = [](QPainter& p, const TracePicture::Key& k) {
    TracePicture::drawSeries(p, k);
};

} // namespace

// A picture moved on by new samples shows what a drawing anew of the same samples shows, at the curve's
// offset of under half a device pixel: the same values at the same places.
TEST(TracePictureTest, AMovedTraceIsTheTraceDrawnAnewAtItsOffset) {
    struct Case {
        std::string name;
        double (*at)(double);
        double scale;
        std::size_t samplesAtATime;
    };
    const Case cases[] = {
        {"wave, one sample a move", wave, 1, 1},
        {"wave, 2x pixels", wave, 2, 1},
        {"steps, one sample a move", steps, 1, 1},
        {"steps, 2x pixels", steps, 2, 1},
        {"flat then rising, three at a time", flatThenRise, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TracePicture moved;
        moved.update(key(series(0, c.at), c.scale), drawSeries);
        std::size_t first = 0;
        // Twelve moves: the offset's remainder is carried from one to the next.
        for (int i = 0; i < 12; ++i) {
            first += c.samplesAtATime;
            moved.update(key(series(first, c.at), c.scale), drawSeries);
            TracePicture anew;
            anew.drawAnew(key(series(first, c.at), c.scale), drawSeries, moved.offset());
            EXPECT_LE(test::largestDifference(moved.image(), anew.image()), 2) << "move " << i;
            EXPECT_LE(std::abs(moved.offset()) * c.scale, 0.5 + 1e-9) << "move " << i;
        }
        // Steps move the smoothing of the kept samples now and then, which is drawn anew instead.
        EXPECT_GE(moved.moves(), 6);
    }
}

// The rows of a move's ends that hold the area alone are copied from one drawn row, and the other bands
// are drawn on pictures of their own over the band's pixels: the picture is, pixel for pixel, the one
// whose every row is drawn on the whole picture through a clip. (A copy reaching into the line's stroke,
// or past the area's floor, or over columns beside the ends, or a band's picture placed a pixel off or
// its curve moved by another rounding, shows here.)
TEST(TracePictureTest, AMoveCopyingRowsAndDrawingBandsApartIsAMoveDrawingEachRowInPlace) {
    struct Case {
        std::string name;
        double (*at)(double);
        double scale;
        double height;
        double lo;
        double hi;
    };
    const Case cases[] = {
        {"wave", wave, 1, 112, 30, 70},
        {"wave, 2x pixels", wave, 2, 112, 30, 70},
        {"steps, a floor between pixels", steps, 1.5, 112.3, 30, 70},
        {"flat then rising, high in the plot", flatThenRise, 1, 150.6, 0, 70},
        {"wave, near the floor", wave, 1.25, 97.4, 40, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto at = [&](std::size_t first) {
            TracePicture::Key k = key(series(first, c.at), c.scale, c.lo, c.hi);
            k.size.setHeight(c.height);
            return k;
        };
        TracePicture copying;
        TracePicture drawing;
        drawing.setDrawsInPlace(true);
        copying.update(at(0), drawSeries);
        drawing.update(at(0), drawSeries);
        for (std::size_t first = 1; first <= 10; ++first) {
            copying.update(at(first), drawSeries);
            drawing.update(at(first), drawSeries);
            ASSERT_EQ(copying.moves(), drawing.moves());
            EXPECT_EQ(copying.image(), drawing.image()) << "after " << first << " samples";
        }
        EXPECT_GE(copying.moves(), 5);
    }
}

// What is not a move by whole samples is drawn anew, at no offset.
TEST(TracePictureTest, OtherChangesAreDrawnAnew) {
    const std::vector<double> before = series(0, wave);
    std::vector<double> edited = series(1, wave);
    edited[20] += 1; // a kept sample changed
    std::vector<double> gap = series(1, wave);
    gap[30] = NAN;
    struct Case {
        std::string name;
        TracePicture::Key next;
    };
    const Case cases[] = {
        {"new range", key(series(1, wave), 1, 30, 80)},
        {"a kept sample changed", key(edited, 1)},
        {"a gap", key(gap, 1)},
        {"moved on by more than a few samples", key(series(TraceScroll::maxSamples + 1, wave), 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TracePicture picture;
        picture.update(key(before, 1), drawSeries);
        EXPECT_TRUE(picture.update(c.next, drawSeries));
        EXPECT_EQ(picture.moves(), 0);
        EXPECT_EQ(picture.offset(), 0);
    }
    // Unchanged: nothing drawn.
    TracePicture picture;
    picture.update(key(before, 1), drawSeries);
    EXPECT_FALSE(picture.update(key(before, 1), drawSeries));
}
