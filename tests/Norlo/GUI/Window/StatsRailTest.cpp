#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/BoostButton.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/OpaqueSurface.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/WindLines.h"
#include "Norlo/GUI/Window/StatsRail.h"
#include "NorloCore/NumberFormat.h"
#include "support/AccessibleReadings.h"
#include "support/HeldPulse.h"
#include "support/ImageDifference.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"
#include <functional>

using namespace norlo;

namespace {

// A reading: `celsius` at the CPU, the GPU sensor at `gpuCelsius` and the two fans at 2000 and 2100 rpm.
void takeReading(test::WindowFixture& f, double celsius, double gpuCelsius = 57) {
    f.harness.service->sensorList = {{"GPU Cluster 1", "Tg0f", gpuCelsius, true}};
    SheetModelProbe::tick(*f.model, test::snapshot(celsius, {2000, 2100}, f.harness.service->sensorList));
}

// The model after a reading, its display at rest.
struct ReadModel {
    ReadModel() {
        takeReading(f, 60);
        f.model->settleDisplay();
    }
    test::WindowFixture f;
};

// A rail over it whose figures roll on a clock the test steps, the frame pulse held so that only the frames
// the test steps are drawn.
struct RollingRail : ReadModel {
    const ReduceMotionOverride motion{false};
    RollingRail() {
        rail.resize(900, 52);
        if (figures != nullptr) {
            figures->setClock([this] { return now; });
        }
    }
    const test::HeldPulse held;
    StatsRail rail{*f.model, *f.harness.settings, Theme::dark(), false};
    RollingFigures* figures = rail.findChild<RollingFigures*>();
    double now = 100;
};

// The largest difference, over the rail's segments within `area` (clear of its edges), between what the
// screen shows of `rail` and `drawn`.
int shownDifference(StatsRail& rail, const QImage& drawn, QRect area) {
    const QImage shown = rail.screen()->grabWindow(rail.winId()).toImage();
    area &= rail.rect().adjusted(0, 4, 0, -4);
    return test::largestDifference(shown.copy(area), drawn.convertToFormat(shown.format()).copy(area));
}

// Where the rail's segments are.
QRect segmentsArea(const StatsRail& rail) {
    QRect segments;
    for (const QRectF& r : rail.segmentRects()) {
        segments |= r.toAlignedRect();
    }
    return segments;
}

// What a fresh rail over the same model draws.
QImage freshDrawing(test::WindowFixture& f, const StatsRail& rail) {
    StatsRail fresh(*f.model, *f.harness.settings, Theme::dark(), false);
    fresh.resize(rail.size());
    return fresh.grab().toImage();
}

// Wind lines of `size` on a shown window over the dark card, moving at `rpm`, with time standing still (the
// flow stays 0 until the test ticks them on).
struct ShownWind {
    ShownWind(QSize size, double rpm) {
        wind.resize(size);
        wind.setBackground(Theme::dark().card);
        wind.timeline().setClock([] { return 1000.0; });
        wind.setInput({rpm, rpm, 6000, true, true});
        window.show();
        test::WindowFixture::settle();
    }
    QWidget window;
    WindLines wind{Theme::dark(), &window};
};

} // namespace

TEST(StatsRailTest, SegmentsColoursAndLayouts) {
    test::WindowFixture f;
    takeReading(f, 90);
    SheetModelProbe::setTempTarget(*f.model, 90);
    for (int i = 0; i < 200; ++i) {
        SheetModelProbe::frame(*f.model);
    }
    StatsRail rail(*f.model, *f.harness.settings, Theme::dark(), false);
    rail.resize(900, 52);
    rail.show();
    test::WindowFixture::settle();
    ASSERT_EQ(rail.segments().size(), 5u);
    EXPECT_EQ(rail.segments()[1].value, "57°C");
    EXPECT_TRUE(rail.segments()[0].color == std::optional<ThemeRole>(&Theme::hot));
    // Pixel probe: the CPU value is drawn in the hot colour.
    QImage image = rail.grab().toImage();
    EXPECT_TRUE(test::contains(image, rail.segmentRects()[0].toRect(), Theme::dark().hot));
    EXPECT_FALSE(test::contains(image, rail.segmentRects()[1].toRect(), Theme::dark().hot));
    // Wide: the wind lines are 120 × 24 just before the boost button.
    EXPECT_EQ(rail.windLines()->size(), QSize(120, 24));
    EXPECT_LT(rail.windLines()->geometry().right(), rail.boostButton()->geometry().left());
    EXPECT_TRUE(rail.boostButton()->isVisible());
    // Compact: a second line, where the wind lines keep their 120 × 24 just before the button at every
    // width (stretched across the line, their dashes became long streaks under the readings).
    rail.setCompact(true);
    for (const int width : {420, 600, 760, 1400}) {
        rail.resize(width, 88);
        test::WindowFixture::settle();
        EXPECT_EQ(rail.windLines()->size(), QSize(120, 24)) << width;
        EXPECT_GT(rail.windLines()->y(), rail.segmentRects()[0].bottom()) << width;
        EXPECT_LT(rail.windLines()->geometry().right(), rail.boostButton()->geometry().left()) << width;
        EXPECT_GT(rail.boostButton()->geometry().left() - rail.windLines()->geometry().right(), 2) << width;
    }
}

TEST(StatsRailTest, NoFansNoBoostButtonAndStillWindWhenAirflowOff) {
    test::WindowFixture f(std::make_shared<test::FakeFanService>(std::vector<FanInfo>{}));
    StatsRail rail(*f.model, *f.harness.settings, Theme::light(), false);
    rail.resize(900, 52);
    rail.show();
    test::WindowFixture::settle();
    EXPECT_FALSE(rail.boostButton()->isVisible());
    EXPECT_EQ(rail.segments()[2].label, "Cooling");
    EXPECT_FALSE(rail.windLines()->input().hasFans);
    EXPECT_TRUE(rail.windLines()->input().running);
    f.model->setAirflowMode(SheetModel::AirflowMode::off);
    EXPECT_FALSE(rail.windLines()->input().running);
}

TEST(StatsRailTest, WindLinesMoveOnlyWhileShownAndAllowed) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    QWidget window;
    WindLines wind(Theme::dark(), &window);
    wind.setInput({2000, 2000, 6000, true, true});
    EXPECT_FALSE(wind.timeline().isActive()); // not shown yet
    window.show();
    test::WindowFixture::settle();
    EXPECT_TRUE(wind.timeline().isActive());
    window.showMinimized();
    test::WindowFixture::settle();
    EXPECT_FALSE(wind.timeline().isActive());
    window.showNormal();
    test::WindowFixture::settle();
    EXPECT_TRUE(wind.timeline().isActive());
    wind.setInput({2000, 2000, 6000, true, false}); // airflow off: drawn but still
    EXPECT_FALSE(wind.timeline().isActive());
    {
        ReduceMotionOverride reduce(true);
        wind.setInput({2000, 2000, 6000, true, true});
        EXPECT_FALSE(wind.animating());
        EXPECT_FALSE(wind.timeline().isActive());
    }
}

// While the lines move, a frame is put together from stored pictures of each line at its phase: at a
// phase that lies on a step of those pictures it is the still drawing, pixel for pixel.
TEST(StatsRailTest, MovingWindLinesShowTheDrawingOfTheirPhase) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    QWidget window;
    WindLines wind(Theme::dark(), &window);
    wind.resize(120, 24); // a scale of 1: at flow 0 every line's phase lies on a step
    wind.setBackground(Theme::dark().card);
    wind.timeline().setClock([] { return 1000.0; }); // time stands still, so the flow stays 0
    wind.setInput({2000, 2000, 6000, true, true});
    window.show();
    test::WindowFixture::settle();
    ASSERT_TRUE(wind.timeline().isActive());
    const QImage moving = wind.grab().toImage();
    const QImage again = wind.grab().toImage(); // from the stored pictures
    wind.setInput({2000, 2000, 6000, true, false});
    ASSERT_FALSE(wind.timeline().isActive());
    const QImage still = wind.grab().toImage();
    ASSERT_EQ(moving.size(), still.size());
    EXPECT_LE(test::largestDifference(moving, still), 2);
    EXPECT_EQ(test::largestDifference(moving, again), 0);
    QImage background(still.size(), still.format());
    background.fill(Theme::dark().card);
    EXPECT_GT(test::largestDifference(still, background), 40); // the lines are there at all
}

// The moving lines' pictures are kept while they move and shown; lines at rest or a closed window let go
// of them, and lines that move again look as they did.
TEST(StatsRailTest, WindLinesLetGoOfTheirPicturesAtRestAndWhenClosed) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    ShownWind shown({120, 24}, 2000);
    WindLines& wind = shown.wind;
    QWidget& window = shown.window;
    const QImage moving = wind.grab().toImage();
    EXPECT_TRUE(wind.holdsMovingPictures());
    wind.setInput({2000, 2000, 6000, true, false});
    wind.grab();
    EXPECT_FALSE(wind.holdsMovingPictures()); // at rest
    wind.setInput({2000, 2000, 6000, true, true});
    wind.grab();
    EXPECT_TRUE(wind.holdsMovingPictures());
    window.hide();
    EXPECT_FALSE(wind.holdsMovingPictures()); // closed
    window.show();
    test::WindowFixture::settle();
    EXPECT_EQ(test::largestDifference(moving, wind.grab().toImage()), 0);
    EXPECT_TRUE(wind.holdsMovingPictures());
}

// A frame whose flow moves no line to another of its stored pictures (slow fans: a few hundredths of a
// pixel a frame) repaints nothing; one that moves the dashes repaints the lines.
TEST(StatsRailTest, WindLinesRepaintOnlyWhenAPictureChanges) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    struct Case {
        const char* what;
        double rpm;
        int paints;
    };
    for (const Case& c : {Case{"fans barely turning", 3, 0}, Case{"fans at full speed", 6000, 1}}) {
        QWidget window;
        WindLines wind(Theme::dark(), &window);
        wind.resize(120, 24);
        wind.setBackground(Theme::dark().card);
        wind.timeline().setClock([] { return 1000.0; });
        wind.setInput({c.rpm, c.rpm, 6000, true, true});
        window.show();
        test::WindowFixture::settle();
        ASSERT_TRUE(wind.timeline().isActive()) << c.what;
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        emit wind.timeline().tick(1000 + 1.0 / 30); // the first moving frame
        test::WindowFixture::settle();
        wind.installEventFilter(&counter);
        emit wind.timeline().tick(1000 + 2.0 / 30);
        test::WindowFixture::settle();
        EXPECT_EQ(counter.paints, c.paints) << c.what;
    }
}

// The rail's own lines keep a picture every half device pixel of their dashes' travel; lines drawn much
// wider (the compact window's, across its rail) or at twice the pixels keep fewer, within the limit.
// Moving at full speed for a while keeps the wide lines' pictures within it.
TEST(StatsRailTest, WideWindLinesKeepTheirPicturesWithinTheLimit) {
    struct Case {
        QSize size;
        double dpr;
        bool fine; // every line a picture every half device pixel
    };
    for (const Case& c : {Case{{120, 24}, 1, true}, Case{{120, 24}, 2, false}, Case{{640, 24}, 1, false},
                          Case{{1400, 24}, 2, false}}) {
        std::size_t bytes = 0;
        bool allFine = true;
        for (std::size_t i = 0; i < WindLinesPainter::lines().size(); ++i) {
            const WindLine& line = WindLinesPainter::lines()[i];
            const double period =
                WindLinesPainter::period(line, c.size.width() / WindLinesPainter::designWidth);
            const int count = WindLines::stepCount(i, c.size, c.dpr);
            EXPECT_GE(count, 1) << c.size.width() << " at " << c.dpr;
            allFine = allFine && count == static_cast<int>(std::lround(period * c.dpr * 2));
            const QRect band = WindLines::bandOf(i, c.size, c.dpr);
            bytes += static_cast<std::size_t>(count) * 4 * band.width() * band.height();
        }
        EXPECT_EQ(allFine, c.fine) << c.size.width() << " at " << c.dpr;
        EXPECT_LE(bytes, WindLines::pictureBytesLimit) << c.size.width() << " at " << c.dpr;
    }

    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    ShownWind shown({640, 24}, 6000);
    WindLines& wind = shown.wind;
    ASSERT_TRUE(wind.timeline().isActive());
    for (int frame = 1; frame <= 900; ++frame) {
        emit wind.timeline().tick(1000 + frame / 30.0);
        wind.grab(); // a frame painted at each tick
    }
    EXPECT_TRUE(wind.holdsMovingPictures());
    EXPECT_LE(wind.movingPictureBytes(), WindLines::pictureBytesLimit);
}

TEST(StatsRailTest, WindLineDashPhaseFollowsTheFlow) {
    const auto& line = WindLinesPainter::lines()[1];
    EXPECT_DOUBLE_EQ(WindLinesPainter::dashPhase(line, 0, 1), 9);
    EXPECT_DOUBLE_EQ(WindLinesPainter::dashPhase(line, -10, 2), (-10 * 0.92 + 9) * 2);
    QPainterPath p = WindLinesPainter::path(WindLinesPainter::lines()[0], QRectF(0, 0, 240, 24));
    EXPECT_EQ(p.elementAt(0).x, 4); // the start (2, 7) scaled by 2 horizontally
    EXPECT_EQ(p.elementAt(0).y, 7);
}

TEST(StatsRailTest, ChangedValueRepaintsItsSegmentAlone) {
    test::WindowFixture f;
    takeReading(f, 60);
    StatsRail rail(*f.model, *f.harness.settings, Theme::dark(), false);
    rail.resize(900, 52);
    ASSERT_TRUE(test::showPainted(rail));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    };
    PaintCounter boost, wind, railPaints, insidePaints;
    rail.boostButton()->installEventFilter(&boost);
    rail.windLines()->installEventFilter(&wind);
    rail.installEventFilter(&railPaints);
    auto* inside = rail.findChild<OpaqueSurface*>();
    ASSERT_NE(inside, nullptr);
    inside->installEventFilter(&insidePaints);

    takeReading(f, 60, 58);
    test::WindowFixture::settle();
    ASSERT_EQ(rail.segments()[1].value, "58°C");
    // Painted opaquely over the card's fill: the rail's edge and the window beneath it are not painted.
    EXPECT_GT(insidePaints.paints, 0);
    EXPECT_EQ(railPaints.paints, 0);
    EXPECT_EQ(boost.paints, 0);
    EXPECT_EQ(wind.paints, 0);
    // The new value is what shows, over the card's copied picture.
    QImage image = rail.grab().toImage();
    EXPECT_TRUE(test::contains(image, rail.segmentRects()[1].toRect(), Theme::dark().textPrimary));
    EXPECT_TRUE(
        test::near(image.pixelColor(int(rail.segmentRects()[1].center().x()), 3), Theme::dark().card));
    // Only the value was painted again: the screen shows what a fresh drawing of the rail shows.
    EXPECT_LE(shownDifference(rail, image, segmentsArea(rail)), 2);
}

// The boost button shows its whole caption whenever a lease starts, changes or ends, clicked or not:
// a boost that runs out, a hold from the command line, a boost started elsewhere.
TEST(StatsRailTest, TheBoostButtonTakesTheWidthOfEveryCaption) {
    test::WindowFixture f;
    StatsRail rail(*f.model, *f.harness.settings, Theme::dark(), false);
    rail.resize(1000, 52);
    rail.show();
    test::WindowFixture::settle();
    BoostButton* boost = rail.boostButton();
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a boost started elsewhere", [&] { f.model->armLease(LeaseKind::boost, 60.0); }},
        {"the boost ended", [&] { f.model->endLease(true); }},
        {"a held speed", [&] { ASSERT_TRUE(f.model->holdSpeed(3000, std::nullopt)); }},
        {"the hold ended", [&] { f.model->endLease(true); }},
    };
    for (const Step& s : steps) {
        s.act();
        test::WindowFixture::settle();
        EXPECT_GE(boost->width(), boost->sizeHint().width()) << s.what;
        EXPECT_LE(boost->geometry().right(), rail.width()) << s.what;
    }
}

// A screen reader finds every figure of the rail under its label, and the new value after a change.
TEST(StatsRailTest, EveryFigureIsInTheAccessibilityTree) {
    test::WindowFixture f;
    takeReading(f, 70);
    StatsRail rail(*f.model, *f.harness.settings, Theme::dark(), false);
    rail.resize(900, 52);
    rail.show();
    test::WindowFixture::settle();
    ASSERT_FALSE(rail.segments().empty());
    for (const RailSegment& s : rail.segments()) {
        EXPECT_EQ(test::accessibleReading(&rail, QString::fromStdString(s.label)),
                  QString::fromStdString(s.value))
            << s.label;
    }
    takeReading(f, 70, 61);
    test::WindowFixture::settle();
    EXPECT_EQ(test::accessibleReading(&rail, "GPU"), "61°C");
}

// The figures roll on the rail's opaque inside: a roll's frames and its resting repaint must reach the
// screen there, or the rail goes on showing the figure before the display's last step while every other
// view shows the model's. Once the display rests, the rail shows what a fresh rail draws at that reading.
TEST(StatsRailTest, RolledFiguresComeToRestOnScreenAsTheModelShowsThem) {
    RollingRail r;
    StatsRail& rail = r.rail;
    RollingFigures* figures = r.figures;
    ASSERT_NE(figures, nullptr);
    ASSERT_TRUE(test::showPainted(rail));
    const struct {
        const char* what;
        double celsius;
        std::vector<double> rpms;
    } readings[] = {
        {"both faster", 66, {2183, 2227}},
        {"both slower, a little", 63, {2140, 2138}},
        {"one fan a digit fewer", 71, {998, 2138}},
    };
    for (const auto& reading : readings) {
        SCOPED_TRACE(reading.what);
        for (int poll = 0; poll < 6; ++poll) {
            SheetModelProbe::tick(
                *r.f.model, test::snapshot(reading.celsius, reading.rpms, r.f.harness.service->sensorList));
        }
        // The display glides a frame at a time; each step the rail shows starts a roll on the inside.
        for (int frame = 0; frame < 120; ++frame) {
            SheetModelProbe::frame(*r.f.model);
            test::WindowFixture::settle();
            r.now += 0.1;
            figures->tick();
            test::WindowFixture::settle();
        }
        r.now += RollingFigures::defaultSeconds;
        figures->tick();
        test::WindowFixture::settle();
        ASSERT_FALSE(figures->isRolling());
        const auto& display = r.f.model->fanDisplayRpms();
        ASSERT_EQ(display.size(), 2u);
        EXPECT_NEAR(display[0], reading.rpms[0], 1);
        for (std::size_t i = 0; i < 2; ++i) {
            const RailSegment& s = rail.segments()[2 + i];
            EXPECT_EQ(test::accessibleReading(&rail, QString::fromStdString(s.label)),
                      QString::fromStdString(formatRPM(display[i])))
                << s.label;
        }
        EXPECT_LE(shownDifference(rail, freshDrawing(r.f, rail), segmentsArea(rail)), 2);
    }
}

// A new reading's values roll on the rail's opaque inside: the change itself repaints nothing (drawn at once,
// a value would only show its old text again), each beat of the roll repaints the values that changed and,
// after the first, only where their characters move; the rail beneath the inside is never drawn again.
TEST(StatsRailTest, ARollRepaintsOnlyWhereItsValuesMoveOnTheInside) {
    RollingRail r;
    StatsRail& rail = r.rail;
    RollingFigures* figures = r.figures;
    auto* inside = rail.findChild<OpaqueSurface*>();
    ASSERT_NE(figures, nullptr);
    ASSERT_NE(inside, nullptr);
    ASSERT_TRUE(test::showPainted(rail));
    struct Painted : QObject {
        QRegion rail;
        QRegion inside; // in the rail's coordinates
        QWidget* surface = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                const QRegion r = static_cast<QPaintEvent*>(event)->region();
                if (watched == surface) {
                    inside += r.translated(surface->pos());
                } else {
                    rail += r;
                }
            }
            return false;
        }
    } painted;
    painted.surface = inside;
    rail.installEventFilter(&painted);
    inside->installEventFilter(&painted);

    // The second fan alone, by a few tens: its first digits stand still.
    for (int poll = 0; poll < 6; ++poll) {
        SheetModelProbe::tick(*r.f.model, test::snapshot(60, {2000, 2160}, r.f.harness.service->sensorList));
    }
    r.f.model->settleDisplay();
    // What the change posts, and no timer: the first frame is the one the loop below drives.
    QCoreApplication::sendPostedEvents();
    const QRect fan = rail.segmentRects()[3].toAlignedRect();
    ASSERT_EQ(rail.segments()[3].value, formatRPM(r.f.model->fanDisplayRpms()[1]));
    ASSERT_NE(rail.segments()[3].value, formatRPM(2100));
    EXPECT_TRUE(figures->isRolling(3));
    EXPECT_TRUE(painted.inside.isEmpty()) << "the change repainted the old value";
    constexpr double frame = FramePulse::intervalMilliseconds / 1000.0;
    QRect first;
    for (int beat = 0; beat < 20 && figures->isTicking(); ++beat) {
        SCOPED_TRACE(beat);
        painted.inside = QRegion();
        r.now += frame;
        figures->tick();
        test::WindowFixture::settle();
        EXPECT_TRUE(painted.rail.isEmpty()) << "the rail beneath the inside was drawn again";
        ASSERT_FALSE(painted.inside.isEmpty());
        EXPECT_TRUE(fan.contains(painted.inside.boundingRect())) << "beyond the fan's segment";
        if (beat == 0) {
            first = painted.inside.boundingRect();
        } else if (figures->isRolling()) {
            // The first digits stand still: the later frames leave them as the first drew them.
            EXPECT_GT(painted.inside.boundingRect().left(), first.left() + 8)
                << "a later frame repainted the digits that stand still";
        }
    }
    EXPECT_FALSE(figures->isTicking());
    EXPECT_LE(shownDifference(rail, freshDrawing(r.f, rail), fan), 2);
}

// The rail's inside, painted opaquely apart from the rail, looks as the rail's own painting does, in both
// schemes and both layouts.
TEST(StatsRailTest, TheOpaqueInsideLooksAsTheRailPaintsIt) {
    test::WindowFixture f;
    takeReading(f, 60);
    for (const Theme& theme : {Theme::dark(), Theme::light()}) {
        for (const bool compact : {false, true}) {
            SCOPED_TRACE(compact ? "compact" : "wide");
            StatsRail rail(*f.model, *f.harness.settings, theme, compact);
            rail.resize(compact ? 640 : 900, rail.sizeHint().height());
            rail.show();
            test::WindowFixture::settle();
            auto* inside = rail.findChild<OpaqueSurface*>();
            ASSERT_NE(inside, nullptr);
            const QImage apart = rail.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            inside->hide();
            const QImage whole = rail.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(apart.size(), whole.size());
            EXPECT_EQ(test::largestDifference(apart, whole), 0);
        }
    }
}
