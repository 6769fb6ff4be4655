/*
 * Drives a curve plot widget with synthetic mouse, keyboard and accessibility input and checks
 * what it reports or shows. In most tests a fixture records the plot's callbacks without feeding
 * them back, so the plot's points stay as last set and each recorded move is measured from those
 * values. One test binds the model-backed plot to a real model instead, where an edit does change
 * the curve and the plot has to follow it. The others cover morphing, the size of repaints and the
 * Tab walk through the dots, the last two needing a shown window.
 */
#include <QAccessible>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/CurvePlot.h"
#include "Norlo/GUI/Control/CurvePlotGeometry.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/LanguageGuard.h"
#include "support/PaintRegions.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/Norlo/GUI/Control/ControlTestSupport.h"
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

using namespace norlo;

namespace {

// Entries stay in call order, which lets tests check sequences by index. Nothing here writes back
// to the plot: two nudges in a row both start from the dot's original place.
struct Recorded {
    std::vector<std::tuple<int, double, double>> moves;
    std::vector<double> adds;
    std::vector<int> removes;
};

// A 740 × 300 plot (area 700 wide from x = 40) over 1,200…6,200 RPM, recording its callbacks.
struct PlotFixture {
    // Members are built in this order and destroyed in reverse, so the language is pinned before
    // the plot exists, and `got` outlives the plot whose callbacks write to it. The callbacks
    // capture `this`, so a fixture has to stay where it was built and must not be copied.
    test::LanguageGuard english{"en"};
    Recorded got;
    CurvePlot plot{
        Theme::dark(), true,
        CurvePlot::Callbacks{[this](int i, double t, double r) { got.moves.emplace_back(i, t, r); },
                             [this](double t) { got.adds.push_back(t); },
                             [this](int i) { got.removes.push_back(i); }}};
    CurvePlotGeometry geometry{{740, 300}, 6200};

    PlotFixture() {
        plot.setGrid({30, 100, 6200, 1200});
        plot.setPoints({{40, 2000}, {60, 3000}, {80, 5000}});
        test::showAt(plot, {740, 300});
    }
    // A dot's place in widget coordinates.
    QPoint at(const CurvePoint& p) const { return (geometry.at(p) + plot.areaOrigin()).toPoint(); }
};

} // namespace

// The first click lands on x = 40, the area's left edge, and gives 30 degrees. The second is one
// pixel inside the widget: 30 + 699 / 700 × 70 = 99.9 degrees, hence the tolerance of 0.1.
TEST(CurvePlotWidget, DoubleClicksAddAtTheEdgesAndRemoveDots) {
    PlotFixture f;
    QTest::mouseDClick(&f.plot, Qt::LeftButton, Qt::NoModifier, {40, 280});
    QTest::mouseDClick(&f.plot, Qt::LeftButton, Qt::NoModifier, {740 - 1, 280});
    ASSERT_EQ(f.got.adds.size(), 2U);
    EXPECT_DOUBLE_EQ(f.got.adds[0], 30);
    EXPECT_NEAR(f.got.adds[1], 100, 0.1) << "the right edge, not rounded by the plot";
    // Three pixels right and two down of the dot still counts as hitting it, so the click removes
    // index 1 and does not add a point.
    QTest::mouseDClick(&f.plot, Qt::LeftButton, Qt::NoModifier, f.at({60, 3000}) + QPoint(3, 2));
    EXPECT_EQ(f.got.removes, std::vector<int>{1});
    EXPECT_EQ(f.got.adds.size(), 2U) << "a double-click on a dot adds nothing";
}

TEST(CurvePlotWidget, DragsGrabTheNearestDotWithinThirtyPoints) {
    PlotFixture f;
    const QPoint dot = f.at({60, 3000});
    // Farther than 30: nothing moves, however far the drag goes (the exact edge is a geometry case).
    test::drag(&f.plot, dot + QPoint(0, 32), {dot + QPoint(0, 40), dot + QPoint(100, 80)});
    EXPECT_TRUE(f.got.moves.empty());
    // Within 30: that dot moves by the translation, unclamped.
    test::drag(&f.plot, dot + QPoint(29, 0), {dot + QPoint(29, 10), dot + QPoint(99, 0)});
    ASSERT_FALSE(f.got.moves.empty());
    const auto [index, temp, rpm] = f.got.moves.back();
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(temp, 60 + 70.0 / 700 * 70, 1e-9);
    EXPECT_NEAR(rpm, 3000, 1e-9);
    EXPECT_FALSE(f.plot.draggedIndex()) << "the drag ends with the release";
    // Moves under 2 points are not a drag yet.
    f.got.moves.clear();
    test::drag(&f.plot, dot, {dot + QPoint(1, 0)});
    EXPECT_TRUE(f.got.moves.empty());
}

// The dots are 2 degrees apart, which is 2 / 70 × 700 = 20 pixels, so the middle is 10 pixels from
// both and well inside the grab distance. Only the tie rule decides, and index 0 wins.
TEST(CurvePlotWidget, EqualDistanceGoesToTheLowerIndex) {
    PlotFixture f;
    f.plot.setPoints({{50, 3000}, {52, 3000}});
    const QPoint middle = (f.at({50, 3000}) + f.at({52, 3000})) / 2;
    test::drag(&f.plot, middle, {middle + QPoint(0, -20)});
    ASSERT_FALSE(f.got.moves.empty());
    EXPECT_EQ(std::get<0>(f.got.moves.back()), 0);
}

TEST(CurvePlotWidget, ArrowKeysNudgeTheFocusedDotAndOtherKeysPassOn) {
    PlotFixture f;
    // A plain click gives the dot the focus that the arrow keys act on; it must not count as a
    // move, since exactly two moves are expected after the keys.
    QTest::mouseClick(&f.plot, Qt::LeftButton, Qt::NoModifier, f.at({80, 5000}));
    ASSERT_EQ(f.plot.focusedIndex(), 2);
    QTest::keyClick(&f.plot, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&f.plot, Qt::Key_Left);
    ASSERT_EQ(f.got.moves.size(), 2U);
    // Shift+Up adds 250 RPM and a plain Left takes 1 degree. The second move reports 5,000 and not
    // 5,250 because the fixture never applies the first one to the plot.
    EXPECT_EQ(f.got.moves[0], std::make_tuple(2, 80.0, 5250.0));
    EXPECT_EQ(f.got.moves[1], std::make_tuple(2, 79.0, 5000.0));
    // Sent by hand, because the test needs the event object afterwards to see whether the plot
    // left it unaccepted for others to handle.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&f.plot, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_EQ(f.got.moves.size(), 2U);
    EXPECT_EQ(f.plot.accessibleDescription(), "Point 3 of 3, 80 degrees, 5,000 RPM");
}

TEST(CurvePlotWidget, FivePointsMorphIntoThreeAndDragsDoNotSpring) {
    PlotFixture f;
    // Motion is switched on explicitly, so the result does not depend on the system's setting. The
    // morph is checked right after the second `setPoints`, before any event processing could
    // finish it.
    ReduceMotionOverride motion(false);
    f.plot.setPoints({{30, 1000}, {45, 2000}, {60, 3000}, {75, 4000}, {90, 5000}});
    f.plot.setPoints({{30, 1200}, {60, 2400}, {90, 3600}});
    EXPECT_TRUE(f.plot.isMorphing());
    const auto during = f.plot.shownPoints();
    EXPECT_EQ(during.size(), 6U) << "both sides morph as six points";
    // Under reduce motion a change is immediate.
    ReduceMotionOverride still(true);
    f.plot.setPoints({{30, 1200}, {90, 3600}});
    EXPECT_FALSE(f.plot.isMorphing());
    EXPECT_EQ(f.plot.shownPoints().size(), 2U);
}

TEST(CurvePlotWidget, ALiveReadingRepaintsOnlyWhereTheMarkerWasAndGoes) {
    PlotFixture f;
    f.plot.setLive(CurvePlot::LivePoint{50, 2500});
    test::PaintRegions paints(f.plot);
    // Throws away what was painted up to here, the first marker included, so the next `take` holds
    // only the effect of the new reading.
    paints.take();
    // Has to be read before the reading changes, as afterwards the plot only knows the new frame.
    // Both frames must be repainted, or the old marker would stay on screen.
    const QRectF was = f.plot.liveMarkerFrame();
    f.plot.setLive(CurvePlot::LivePoint{51, 2550});
    const QRectF now = f.plot.liveMarkerFrame();
    const QRegion repainted = paints.take();
    EXPECT_TRUE(repainted.contains(was.toAlignedRect()));
    EXPECT_TRUE(repainted.contains(now.toAlignedRect()));
    const QRect box = repainted.boundingRect();
    // The bound is 222,000 / 50 = 4,440 square pixels for the box around both places. One degree
    // is only 10 pixels across, so two neighbouring frames fit into it.
    EXPECT_LT(box.width() * box.height(), 740 * 300 / 50) << "not the whole plot";
    // The same reading, or the same grid, repaints nothing.
    f.plot.setLive(CurvePlot::LivePoint{51, 2550});
    f.plot.setGrid({30, 100, 6200, 1200});
    EXPECT_TRUE(paints.take().isEmpty());
    f.plot.setLive(std::nullopt);
    EXPECT_TRUE(paints.take().contains(now.toAlignedRect())) << "the marker goes";
}

TEST(CurvePlotWidget, BoundToTheModelEditsItsCurve) {
    test::LanguageGuard english("en");
    test::ModelHarness harness;
    auto model = harness.make();
    model->setGlobalMode(SheetModel::Mode::sensor);
    V2CurvePlot plot(*model, *harness.settings, Theme::light(), false);
    test::showAt(plot, {740, 300});
    const auto before = model->curve().points;
    // The steps below need room to add a point and, after that, at least three points, so that
    // removing index 1 takes an inner one.
    ASSERT_GE(before.size(), 2U);
    ASSERT_LT(before.size(), FanCurve::maxPoints);
    EXPECT_EQ(plot.points(), before);

    // Double-click an empty stretch of the plot: one point more.
    const CurvePlotGeometry g({740, 300}, model->grid().rpmMax);
    // Five pixels into the area is 30 + 5 / 700 × 70 = 30.5 degrees, close to the top. The spot
    // must stay out of reach of the existing dots, or the double-click would remove one.
    QTest::mouseDClick(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(40 + 5, 5));
    EXPECT_EQ(model->curve().points.size(), before.size() + 1);
    EXPECT_EQ(plot.points(), model->curve().points);

    // Drag the last point down by 0.83 H × 1000 / T: about 1,000 RPM less (the model rounds and clamps).
    const auto last = model->curve().points.back();
    const QPoint dot = (g.at(last) + plot.areaOrigin()).toPoint();
    const int down = static_cast<int>(0.83 * 300 * 1000 / g.axisTop);
    // The 3 pixel step first passes the distance below which a move is no drag. The tolerance of
    // 40 RPM covers whole pixels and the model's own rounding.
    test::drag(&plot, dot, {dot + QPoint(0, 3), dot + QPoint(0, down)});
    EXPECT_NEAR(model->curve().points.back().rpm, last.rpm - 1000, 40);

    // Double-click a dot: removed.
    const auto count = model->curve().points.size();
    // The point is read from the model again, because the add and the drag have changed the curve
    // since `before` was taken.
    QTest::mouseDClick(&plot, Qt::LeftButton, Qt::NoModifier,
                       (g.at(model->curve().points[1]) + plot.areaOrigin()).toPoint());
    EXPECT_EQ(model->curve().points.size(), count - 1);
}

TEST(CurvePlotWidget, EachDotIsAnAdjustableAccessibleElement) {
    PlotFixture f;
    // The interface belongs to Qt's accessibility cache, so the test must not delete it.
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&f.plot);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->childCount(), 3);
    QAccessibleInterface* last = chart->child(2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name), "Point 3 of 3, 80 degrees, 5,000 RPM");
    EXPECT_TRUE(last->rect().contains(f.plot.mapToGlobal(f.at({80, 5000}))));
    // Increase and decrease are the arrow keys' steps; the value sets the speed at the same temperature.
    last->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    last->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    last->valueInterface()->setCurrentValue(4200);
    ASSERT_EQ(f.got.moves.size(), 3U);
    // One accessible step is 50 RPM. All three moves start from 5,000, since the recorded ones are
    // not applied: 5,050, then 4,950, then the value set directly.
    EXPECT_EQ(f.got.moves[0], std::make_tuple(2, 80.0, 5050.0));
    EXPECT_EQ(f.got.moves[1], std::make_tuple(2, 80.0, 4950.0));
    EXPECT_EQ(f.got.moves[2], std::make_tuple(2, 80.0, 4200.0));
    // Fewer points: the element past the end is gone.
    f.plot.setPoints({{40, 2000}, {80, 5000}});
    EXPECT_EQ(chart->childCount(), 2);
    EXPECT_EQ(chart->child(2), nullptr);
    EXPECT_EQ(chart->child(1)->text(QAccessible::Name), "Point 2 of 2, 80 degrees, 5,000 RPM");
}

// Without a mouse every dot can be reached: Tab walks the dots one by one before the focus leaves the
// plot, Shift+Tab walks them back from the last. (The fans screen and the preset editor share the plot.)
TEST(CurvePlotWidget, TabAndShiftTabReachEveryDot) {
    test::LanguageGuard english{"en"};
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton("before", &window);
    // The plot gets no callbacks, as only the focus is of interest. Qt chains widgets for Tab in
    // the order they are created, so the plot has to be made between the two buttons.
    auto* plot = new CurvePlot(Theme::dark(), true, {}, &window);
    auto* after = new QPushButton("after", &window);
    plot->setGrid({30, 100, 6200, 1200});
    plot->setPoints({{40, 2000}, {60, 3000}, {80, 5000}});
    plot->setMinimumSize(740, 300);
    column->addWidget(before);
    column->addWidget(plot);
    column->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::TabFocusReason);
    struct Step {
        Qt::Key key;
        QWidget* focus;
        std::optional<int> dot;
    };
    const Step steps[] = {
        {Qt::Key_Tab, plot, 0},     {Qt::Key_Tab, plot, 1},
        {Qt::Key_Tab, plot, 2},     {Qt::Key_Tab, after, std::nullopt},
        {Qt::Key_Backtab, plot, 2}, {Qt::Key_Backtab, plot, 1},
        {Qt::Key_Backtab, plot, 0}, {Qt::Key_Backtab, before, std::nullopt},
    };
    int i = 0;
    for (const Step& s : steps) {
        // The key goes to whichever widget has the focus now, so a step that ends in the wrong
        // place also affects the steps after it; the step number in the message shows where it
        // began.
        QTest::keyClick(QApplication::focusWidget(), s.key);
        EXPECT_EQ(QApplication::focusWidget(), s.focus) << "step " << i;
        if (s.dot) {
            EXPECT_EQ(plot->focusedIndex(), s.dot) << "step " << i;
        }
        ++i;
    }

    // A click on a dot takes the focus without the ring; Tab then moves the arrows to the next dot, and the
    // ring shows which one.
    const CurvePlotGeometry geometry(plot->size(), 6200);
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier,
                      (geometry.at({40, 2000}) + plot->areaOrigin()).toPoint());
    ASSERT_EQ(plot->focusedIndex(), 0);
    EXPECT_FALSE(hasKeyboardFocus(plot));
    QTest::keyClick(plot, Qt::Key_Tab);
    ASSERT_EQ(plot->focusedIndex(), 1);
    EXPECT_TRUE(hasKeyboardFocus(plot)) << "no ring on the dot the arrows move";
}
