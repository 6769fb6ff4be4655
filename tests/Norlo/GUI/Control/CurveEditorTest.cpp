/*
 * Tests the curve editor in two layers: first the geometry that converts between degrees, RPM and
 * canvas points, then the widget itself under clicks, keys, drags, accessibility actions and curve
 * changes from outside. The widget tests aim through that same geometry, adding the canvas origin
 * to reach widget coordinates, and read results back from the model, which limits and rounds what
 * the editor asks for. Morphs are moved on by advancing their spring by hand, so no test waits for
 * real time to pass.
 */
#include <cmath>

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/CurveEditor.h"
#include "Norlo/GUI/Control/CurveMorph.h"
#include "Norlo/GUI/Control/CurveVector.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/NumberFormat.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;
using EditorG = CurveEditorGeometry;

TEST(CurveEditorGeometryTest, GridStepsLinesAndLabels) {
    struct Case {
        double rpmMax;
        double step;
        std::vector<std::string> labels;
    };
    // 5600 still takes steps of 1000 while 6000 takes 1500. A line that would fall on the maximum
    // itself is left out: 6000 ends at 4.5k although 4 * 1500 fits exactly, and 6200 still shows
    // 6.0k.
    const Case cases[] = {
        {6200, 1500, {"1.5k", "3.0k", "4.5k", "6.0k"}},
        {6000, 1500, {"1.5k", "3.0k", "4.5k"}},
        {5600, 1000, {"1.0k", "2.0k", "3.0k", "4.0k", "5.0k"}},
    };
    for (const auto& c : cases) {
        EditorG g{{30, 100, c.rpmMax, 1200}};
        EXPECT_EQ(g.gridStep(), c.step) << c.rpmMax;
        std::vector<std::string> labels;
        for (double r : g.horizontalLineRpms()) {
            labels.push_back(EditorG::speedLabel(r));
        }
        EXPECT_EQ(labels, c.labels) << c.rpmMax;
    }
    EditorG g{{30, 100, 6000, 1200}};
    // Lines skip both ends of the temperature range, but labels include them.
    EXPECT_EQ(g.verticalLineTemps(), (std::vector<double>{40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(g.temperatureLabels(), (std::vector<int>{30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST(CurveEditorGeometryTest, MappingsInversesAndDegenerateGrids) {
    EditorG g{{30, 100, 6000, 1200}};
    // The plot spans 504 points for 70 degrees, 7.2 a degree, and 236 points for 6000 RPM. So y =
    // 260, which is 12 below the 0 RPM line, means -12 / 236 * 6000, about -305 RPM.
    EXPECT_DOUBLE_EQ(g.x(30), 44);
    EXPECT_DOUBLE_EQ(g.x(100), 548);
    EXPECT_DOUBLE_EQ(g.y(0), 248);
    EXPECT_DOUBLE_EQ(g.y(6000), 12);
    EXPECT_DOUBLE_EQ(g.tempAt(g.x(65)), 65);
    EXPECT_DOUBLE_EQ(g.rpmAt(g.y(2400)), 2400);
    EXPECT_LT(g.rpmAt(260), 0); // below the plot: a negative speed, for the model to clamp
    // A fan that reports no maximum, or a grid with no span, draws finite geometry.
    for (FanGrid bad : {FanGrid{30, 100, 0, 0}, FanGrid{50, 50, 6000, 1200}, FanGrid{30, 100, -5, 0}}) {
        EditorG d{bad};
        QPainterPath path = d.curvePath({{40, 1000}, {80, 3000}}, true);
        for (int i = 0; i < path.elementCount(); ++i) {
            EXPECT_TRUE(std::isfinite(path.elementAt(i).x) && std::isfinite(path.elementAt(i).y));
        }
        EXPECT_TRUE(std::isfinite(d.floorY()));
        EXPECT_TRUE(std::isfinite(d.tempAt(100)));
    }
    // hardwareMin 0: the floor lies on the bottom edge.
    EXPECT_DOUBLE_EQ((EditorG{{30, 100, 6000, 0}}).floorY(), 248);
}

TEST(CurveEditorGeometryTest, OperatingPointClampsTheTemperatureOnly) {
    EditorG g{{30, 100, 6000, 1200}};
    FanCurve curve({{40, 1500}, {80, 4500}}, g.grid);
    // 20 degrees is read as 30, left of the first point, where the curve runs flat at 1500. 60 is
    // halfway between the points, so its speed is (1500 + 4500) / 2 = 3000.
    EXPECT_EQ(g.operatingPoint(curve, 20), QPointF(44, g.y(1500)));   // left edge, curve speed there
    EXPECT_EQ(g.operatingPoint(curve, 120), QPointF(548, g.y(4500))); // right edge
    EXPECT_EQ(g.operatingPoint(curve, 60), QPointF(g.x(60), g.y(3000)));
}

TEST(CurveEditorGeometryTest, HitBandAndKeySteps) {
    EditorG g{{30, 100, 6000, 1200}};
    std::vector<CurvePoint> points = {{40, 1500}, {80, 4500}};
    QPainterPath band = g.hitPath(points);
    // The offsets are vertical but the line slopes, 118 up over 288 across, so they shrink by 288
    // / 311 when measured across the band: 7 becomes about 6.5 and 9 about 8.3. The edge of the
    // band lies between those two distances.
    EXPECT_TRUE(band.contains(QPointF(g.x(60), g.y(3000) + 7)));
    EXPECT_FALSE(band.contains(QPointF(g.x(60), g.y(3000) + 9)));
    EXPECT_TRUE(band.contains(QPointF(46, g.y(1500)))); // the flat extension
    // A handle is caught 13 from its centre but not 15, a wider reach than the band around the
    // line.
    EXPECT_EQ(g.handleAt(points, g.handleCenter(points[1]) + QPointF(13, 0)), 1);
    EXPECT_EQ(g.handleAt(points, g.handleCenter(points[1]) + QPointF(15, 0)), std::nullopt);

    CurvePoint p{50, 2000};
    struct Case {
        int key;
        bool shift;
        std::optional<std::pair<double, double>> to;
    };
    const Case cases[] = {
        {Qt::Key_Right, true, std::pair{55.0, 2000.0}}, {Qt::Key_Right, false, std::pair{51.0, 2000.0}},
        {Qt::Key_Left, false, std::pair{49.0, 2000.0}}, {Qt::Key_Up, true, std::pair{50.0, 2250.0}},
        {Qt::Key_Down, false, std::pair{50.0, 1950.0}}, {Qt::Key_Space, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // keyStep returns the moved point itself, not a difference, and does not limit it.
        // Presence is asserted first because the values are read through the optional.
        auto step = EditorG::keyStep(c.key, c.shift, p);
        ASSERT_EQ(step.has_value(), c.to.has_value());
        if (step) {
            EXPECT_EQ(step->temp, c.to->first);
            EXPECT_EQ(step->rpm, c.to->second);
        }
    }
}

TEST(CurveEditorTest, DoubleClicksAddAndRemoveWithinTheLimits) {
    test::WindowFixture f;
    CurveEditor editor(*f.model, Theme::dark());
    editor.show();
    EXPECT_EQ(editor.size(), QSize(584, 304));
    // Geometry and curve are read anew at each call, because every edit moves the line and the
    // handles. The canvas origin turns canvas points into widget positions.
    auto onLine = [&](double temp) {
        EditorG g = editor.geometry();
        return (QPointF(g.x(temp), g.y(f.model->curve().rpm(temp))) + CurveEditor::canvasOrigin()).toPoint();
    };
    auto handle = [&](int i) {
        EditorG g = editor.geometry();
        return (g.handleCenter(f.model->curve().points[std::size_t(i)]) + CurveEditor::canvasOrigin())
            .toPoint();
    };
    // From two points to six by double-clicking the line, well away from the handles.
    f.model->setCurve(FanCurve({{35, 1500}, {95, 5500}}, f.model->grid()));
    for (double temp : {45.0, 55.0, 65.0, 75.0}) {
        QTest::mouseDClick(&editor, Qt::LeftButton, {}, onLine(temp));
    }
    // Four added to the two above make six; an assert, since the next click means something only
    // on a full curve.
    ASSERT_EQ(f.model->curve().points.size(), FanCurve::maxPoints);
    QTest::mouseDClick(&editor, Qt::LeftButton, {}, onLine(85));
    EXPECT_EQ(f.model->curve().points.size(), FanCurve::maxPoints); // a seventh is not added

    // The assert inside also ends the loop: if a double-click removed nothing, the count would
    // stay the same and the loop would run for ever.
    while (f.model->curve().points.size() > FanCurve::minPoints) {
        std::size_t before = f.model->curve().points.size();
        QTest::mouseDClick(&editor, Qt::LeftButton, {}, handle(1));
        ASSERT_EQ(f.model->curve().points.size(), before - 1);
    }
    QTest::mouseDClick(&editor, Qt::LeftButton, {}, handle(0));
    EXPECT_EQ(f.model->curve().points.size(), FanCurve::minPoints); // two points stay
}

TEST(CurveEditorTest, KeysAndDragsMoveTheFocusedPoint) {
    test::WindowFixture f;
    CurveEditor editor(*f.model, Theme::light());
    editor.show();
    editor.setFocus();
    editor.setFocusedHandle(0);
    CurvePoint first = f.model->curve().points[0];
    QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
    // Shift+Right adds 5 degrees, but a point stops 3 degrees short of its right neighbour, so the
    // smaller of the two is expected.
    EXPECT_EQ(f.model->curve().points[0].temp, std::min(first.temp + 5, f.model->curve().points[1].temp - 3));
    // A drag puts the point under the pointer (the model rounds it).
    EditorG g = editor.geometry();
    // Taken after the key press, which has moved the handle; the old position could miss it.
    QPoint start = (g.handleCenter(f.model->curve().points[0]) + CurveEditor::canvasOrigin()).toPoint();
    QPoint to = (QPointF(g.x(first.temp), g.y(2000)) + CurveEditor::canvasOrigin()).toPoint();
    QTest::mousePress(&editor, Qt::LeftButton, {}, start);
    // A move changes no button, hence NoButton, while the held LeftButton is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), editor.mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &move);
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, to);
    // The slack covers the whole-pixel pointer position and the model's rounding.
    EXPECT_NEAR(f.model->curve().points[0].rpm, 2000, 30);
    EXPECT_EQ(editor.accessibleName().left(11), "Point 1 of ");
}

// Screen readers see each handle as an adjustable element of its own, named like the handle, that moves
// the point as the Up and Down arrows do and follows the curve as points come and go.
TEST(CurveEditorTest, EachHandleIsAnAdjustableAccessibleElement) {
    test::WindowFixture f;
    f.model->setCurve(FanCurve({{40, 1500}, {60, 3000}, {80, 4500}}, f.model->grid()));
    CurveEditor editor(*f.model, Theme::dark());
    editor.show();
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&editor);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->childCount(), 3);
    QAccessibleInterface* middle = chart->child(1);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(chart->child(1), middle) << "the same element every time";
    EXPECT_EQ(middle->parent(), chart);
    EXPECT_EQ(chart->indexOfChild(middle), 1);
    EXPECT_EQ(middle->role(), QAccessible::Slider);
    EXPECT_EQ(middle->text(QAccessible::Name), "Point 2 of 3, 60 degrees, 3,000 RPM");
    // Accessible rectangles and childAt() use screen coordinates, so the handle's centre is mapped
    // from canvas to widget to screen.
    const QPoint centre = editor.mapToGlobal(
        (editor.geometry().handleCenter(f.model->curve().points[1]) + CurveEditor::canvasOrigin()).toPoint());
    EXPECT_TRUE(middle->rect().contains(centre));
    EXPECT_EQ(chart->childAt(centre.x(), centre.y()), middle);

    QAccessibleActionInterface* actions = middle->actionInterface();
    ASSERT_NE(actions, nullptr);
    // 50 RPM a step, as the arrow keys; the model rounds to its own step.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    const double raised = f.model->curve().points[1].rpm;
    EXPECT_NEAR(raised, 3050, 10);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    // Compared with the value read after the first step, not with 3000, so that the rounding of
    // one step does not count against the next.
    const double lowered = f.model->curve().points[1].rpm;
    EXPECT_NEAR(lowered, raised - 50, 10);
    EXPECT_EQ(f.model->curve().points[1].temp, 60);
    EXPECT_EQ(middle->text(QAccessible::Name),
              QString::fromStdString("Point 2 of 3, 60 degrees, " + formatRPM(lowered) + " RPM"));

    QAccessibleValueInterface* value = middle->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), lowered);
    EXPECT_EQ(value->maximumValue().toDouble(), f.model->grid().rpmMax);
    EXPECT_EQ(value->minimumStepSize().toDouble(), 50);
    value->setCurrentValue(3400);
    EXPECT_NEAR(f.model->curve().points[1].rpm, 3400, 50);

    editor.activateWindow();
    // hasFocus() is true only in the active window, so the focus action cannot be judged before
    // activation has come through.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(editor.hasFocus());
    EXPECT_EQ(editor.focusedHandle(), 1);
    EXPECT_EQ(chart->focusChild(), middle);
    EXPECT_TRUE(middle->state().focused);

    // A removed point takes its element with it; the others renumber.
    f.model->removePoint(1);
    // The earlier pointer to the middle element is not used again, as that element went with its
    // point; children are fetched anew by index.
    EXPECT_EQ(chart->childCount(), 2);
    EXPECT_FALSE(chart->child(1) == nullptr);
    EXPECT_EQ(chart->child(1)->text(QAccessible::Name), "Point 2 of 2, 80 degrees, 4,500 RPM");
    EXPECT_EQ(chart->child(2), nullptr);
}

// A curve the model takes from elsewhere (the preset chips beside the editor) travels to its new shape in
// the interface spring: both shapes padded to six points, every value moving by the same share. The
// editor's own edits show at once, and under reduce motion nothing moves and no timer is left running.
TEST(CurveEditorTest, ANewCurveTravelsToItsShapeInTheSpring) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    const FanGrid grid = f.model->grid();
    struct Case {
        const char* what;
        std::vector<CurvePoint> from;
        std::vector<CurvePoint> to;
    };
    const Case cases[] = {
        {"five points to three",
         {{35, 1500}, {50, 2500}, {65, 3500}, {80, 4500}, {95, 5500}},
         {{40, 1800}, {70, 3600}, {95, 5000}}},
        {"two points to five",
         {{40, 1500}, {90, 5000}},
         {{35, 1200}, {50, 2000}, {65, 3000}, {80, 4000}, {95, 5200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the editor exists, so the editor starts at rest on this curve and the next
        // change is the one that morphs.
        f.model->setCurve(FanCurve(c.from, grid));
        CurveEditor editor(*f.model, Theme::dark());
        editor.show();
        ASSERT_FALSE(editor.isMorphing());

        f.model->setCurve(FanCurve(c.to, grid));
        ASSERT_TRUE(editor.isMorphing());
        // Both lists become six long by repeating their last point, so point k travels to point k:
        // the two-point curve sends five copies of (90, 5000) out to different places.
        const auto from = CurveVector::padded(c.from);
        const auto to = CurveVector::padded(c.to);
        EXPECT_EQ(editor.shownPoints(), from) << "it starts from the shape drawn before";

        editor.morph().spring().advance(0.1);
        const auto middle = editor.shownPoints();
        ASSERT_EQ(middle.size(), 6U);
        // The spring's progress is worked out from one value and then demanded of all the others.
        // This needs the first speeds to differ, which they do: 1500 goes to 1800 or 1200.
        const double share = (middle[0].rpm - from[0].rpm) / (to[0].rpm - from[0].rpm);
        EXPECT_GT(share, 0.1);
        EXPECT_LT(share, 0.9);
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_NEAR(middle[k].temp, from[k].temp + (to[k].temp - from[k].temp) * share, 1e-9) << k;
            EXPECT_NEAR(middle[k].rpm, from[k].rpm + (to[k].rpm - from[k].rpm) * share, 1e-6) << k;
        }

        editor.morph().spring().advance(5);
        EXPECT_FALSE(editor.isMorphing());
        // At rest the padding is gone: the three-point curve shows three points again, not six.
        EXPECT_EQ(editor.shownPoints(), f.model->curve().points);
    }

    // A preset from the chips travels the same way and comes to rest on the model's curve.
    CurveEditor editor(*f.model, Theme::light());
    editor.show();
    // The first preset gives the second a different curve to leave from; the change to Max may
    // arrive while that morph is still running.
    f.model->applyPreset(FanPreset::silent);
    f.model->applyPreset(FanPreset::max);
    EXPECT_TRUE(editor.isMorphing());
    editor.morph().spring().advance(5);
    EXPECT_EQ(editor.shownPoints(), f.model->curve().points);

    // The editor's own edit (an arrow key on a handle) shows at once, also in the middle of a morph.
    f.model->applyPreset(FanPreset::cool);
    ASSERT_TRUE(editor.isMorphing());
    editor.setFocus();
    editor.setFocusedHandle(0);
    // The key edits the model's curve, not the half-way shape on screen, so the display has to
    // jump to the model at once.
    QTest::keyClick(&editor, Qt::Key_Up);
    EXPECT_FALSE(editor.isMorphing());
    EXPECT_EQ(editor.shownPoints(), f.model->curve().points);

    // Takes effect inside the scope of the earlier override and is undone before it, in reverse
    // order of construction.
    ReduceMotionOverride still(true);
    f.model->applyPreset(FanPreset::balanced);
    EXPECT_FALSE(editor.isMorphing());
    EXPECT_TRUE(editor.morph().spring().isSettled()) << "no timer left running";
    EXPECT_EQ(editor.shownPoints(), f.model->curve().points);
}
