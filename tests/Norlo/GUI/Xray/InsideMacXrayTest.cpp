#include "Norlo/GUI/Xray/InsideMacXray.h"

#include <algorithm>

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Xray/AnimatedAirflow.h"
#include "Norlo/GUI/Xray/FanInspectionCard.h"
#include "Norlo/GUI/Xray/FanInspectionChrome.h"
#include "Norlo/GUI/Xray/LaptopAir.h"
#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "Norlo/GUI/Xray/LaptopInspection.h"
#include "Norlo/GUI/Xray/XrayAirWorker.h"
#include "Norlo/GUI/Xray/XrayCardMorph.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "Norlo/GUI/Xray/XrayInk.h"
#include "Norlo/GUI/Xray/XrayLaneSprites.h"
#include "Norlo/GUI/Xray/XraySchematicFrame.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/Norlo/GUI/Xray/XrayFixture.h"
#include "tests/support/AccessibleReadings.h"
#include "tests/support/Artefacts.h"
#include "tests/support/LanguageGuard.h"
#include <QApplication>

namespace norlo {
namespace {

TEST(InsideMacXrayTest, ClickingASeatInspectsItAndABackdropClickEndsIt) {
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    QTest::mouseClick(view.target(0), Qt::LeftButton);
    ASSERT_EQ(view.focusedFan(), 0);
    EXPECT_EQ(view.zoomAnchor(), QPointF(0.252, 0.4));
    EXPECT_DOUBLE_EQ(view.flight().drawZoom, 2.2);
    EXPECT_TRUE(view.flight().hiRes);
    EXPECT_FALSE(view.target(0)->isEnabled());
    ASSERT_NE(view.card(), nullptr);
    // Under reduce motion the card and chrome are there at once, the card live.
    EXPECT_DOUBLE_EQ(view.inspectionPresence(), 1);
    EXPECT_DOUBLE_EQ(view.chromeOpacity(), 1);
    EXPECT_DOUBLE_EQ(view.chromeScale(), 1);
    EXPECT_TRUE(view.card()->isVisible());
    // The card sits at the bottom, leading for fan 0.
    EXPECT_EQ(view.card()->geometry().left(), 18);
    EXPECT_EQ(view.card()->geometry().bottom(), 630 - 18 - 1);
    // A click on the card keeps the inspection; one on the backdrop ends it.
    QTest::mouseClick(view.card(), Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(view.focusedFan(), 0);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_FALSE(view.focusedFan().has_value());
    EXPECT_DOUBLE_EQ(view.flight().drawZoom, 1);
    EXPECT_FALSE(view.flight().hiRes);
    EXPECT_TRUE(view.target(0)->isEnabled());
    EXPECT_FALSE(view.shownCard().has_value());
    EXPECT_DOUBLE_EQ(view.inspectionPresence(), 0);
}

TEST(InsideMacXrayTest, ThePlateGrowsIntoTheCardAndShrinksBack) {
    const ReduceMotionOverride motion(false);
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    const QRectF plate = view.plateFrame(1);
    ASSERT_FALSE(plate.isEmpty());
    view.inspect(1);
    ASSERT_EQ(view.focusedFan(), 1);
    ASSERT_NE(view.card(), nullptr);
    // At the start the card is the plate: same frame, chrome invisible and at 0.96. The live card is
    // in place to take clicks but not drawn: the morph's picture stands in for it.
    EXPECT_TRUE(view.card()->isVisible());
    EXPECT_FALSE(view.morph().isCardDrawn());
    EXPECT_EQ(view.shownCard(), 1);
    EXPECT_DOUBLE_EQ(view.inspectionPresence(), 0);
    EXPECT_EQ(view.morphFrame(), plate);
    EXPECT_DOUBLE_EQ(view.chromeOpacity(), 0);
    EXPECT_DOUBLE_EQ(view.chromeScale(), 0.96);

    // Part way the frame lies between the plate's and the card's, and the chrome is fading in.
    const QRectF card(view.card()->geometry());
    view.presenceAnimation().advance(0.15);
    const double p = view.inspectionPresence();
    ASSERT_GT(p, 0);
    ASSERT_LT(p, 1);
    const QRectF between = view.morphFrame();
    EXPECT_GT(between.width(), plate.width());
    EXPECT_LT(between.width(), card.width());
    EXPECT_GT(between.bottom(), plate.bottom());
    EXPECT_LT(between.bottom(), card.bottom());
    EXPECT_DOUBLE_EQ(view.chromeOpacity(), p);
    EXPECT_GT(view.chromeScale(), 0.96);
    EXPECT_FALSE(view.morph().isCardDrawn()); // the live card is drawn only once grown
    view.grab().save(QString::fromStdString(test::artefactPath("xray-laptop-card-morph.png")));

    view.presenceAnimation().advance(5);
    EXPECT_DOUBLE_EQ(view.inspectionPresence(), 1);
    EXPECT_EQ(view.morphFrame(), card);
    EXPECT_TRUE(view.card()->isVisible());
    EXPECT_TRUE(view.morph().isCardDrawn());

    // Ending: the card stops taking input at once and shrinks back into the plate, then goes.
    view.endInspection();
    EXPECT_FALSE(view.focusedFan().has_value());
    ASSERT_NE(view.card(), nullptr);
    EXPECT_FALSE(view.card()->isVisible());
    EXPECT_EQ(view.shownCard(), 1);
    view.presenceAnimation().advance(0.15);
    EXPECT_GT(view.inspectionPresence(), 0);
    EXPECT_LT(view.inspectionPresence(), 1);
    // Inspecting the same fan again turns the leaving card round.
    view.inspect(1);
    EXPECT_EQ(view.shownCard(), 1);
    EXPECT_DOUBLE_EQ(view.presenceAnimation().target(), 1);
    view.endInspection();
    view.presenceAnimation().advance(5);
    EXPECT_EQ(view.card(), nullptr);
    EXPECT_FALSE(view.shownCard().has_value());
    EXPECT_DOUBLE_EQ(view.chromeOpacity(), 0);
}

TEST(InsideMacXrayTest, HoverEasesInAndOutOverTheHoverTime) {
    struct Face {
        double amount, fill, ring;
    };
    for (const Face& f :
         {Face{0, 0.001, 0}, Face{1, 0.035, 0.42}, Face{-1, 0.001, 0}, Face{2, 0.035, 0.42}}) {
        EXPECT_NEAR(XrayFanTarget::fillOpacity(f.amount), f.fill, 1e-12) << f.amount;
        EXPECT_NEAR(XrayFanTarget::ringOpacity(f.amount), f.ring, 1e-12) << f.amount;
    }
    const ReduceMotionOverride motion(false);
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    XrayFanTarget* target = view.target(0);
    target->setHovered(true);
    EXPECT_DOUBLE_EQ(target->hoverAmount(), 0);
    target->hoverEase().advance(Motion::hoverSeconds / 2);
    // An ease-out: past half way at half the time.
    EXPECT_GT(target->hoverAmount(), 0.5);
    EXPECT_LT(target->hoverAmount(), 1);
    target->hoverEase().advance(Motion::hoverSeconds);
    EXPECT_DOUBLE_EQ(target->hoverAmount(), 1);
    target->setHovered(false);
    target->hoverEase().advance(Motion::hoverSeconds / 2);
    EXPECT_GT(target->hoverAmount(), 0);
    EXPECT_LT(target->hoverAmount(), 0.5);
    {
        const ReduceMotionOverride reduced(true);
        view.target(1)->setHovered(true);
        EXPECT_DOUBLE_EQ(view.target(1)->hoverAmount(), 1);
    }
}

TEST(InsideMacXrayTest, TheAirLayerKeepsClearOfTheCardAndTheChrome) {
    test::XrayFixture fx(2);
    fx.model->setAirflowMode(SheetModel::AirflowMode::advanced);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    ASSERT_NE(view.airflowLayer(), nullptr);
    EXPECT_TRUE(view.airflowLayer()->holes().empty());
    view.inspect(0);
    ASSERT_NE(view.card(), nullptr);
    const auto& holes = view.airflowLayer()->holes();
    auto covered = [&](QRectF r) {
        return std::any_of(holes.begin(), holes.end(), [&](const QRectF& h) { return h.contains(r); });
    };
    EXPECT_TRUE(covered(QRectF(view.card()->geometry())));
    // The pill at the top leading corner and the closing hint at the trailing end.
    EXPECT_TRUE(covered(QRectF(20, 20, 40, 18)));
    EXPECT_TRUE(covered(QRectF(960, 20, 20, 18)));
    // The middle of the X-ray keeps its air.
    EXPECT_FALSE(covered(QRectF(480, 300, 10, 10)));
    view.endInspection();
    EXPECT_TRUE(view.airflowLayer()->holes().empty());
}

TEST(InsideMacXrayTest, DraggingTheTrackHoldsTheFanAndAutoHandsItBack) {
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    QTest::mouseClick(view.target(1), Qt::LeftButton);
    ASSERT_NE(view.card(), nullptr);
    EXPECT_EQ(view.card()->geometry().right(), 1000 - 18 - 1); // trailing for fan 1
    auto* track = view.card()->track();
    const QRectF inner = track->trackRect();
    const QPoint far(static_cast<int>(inner.right()) + 4, static_cast<int>(inner.center().y()));
    QTest::mousePress(track, Qt::LeftButton, {}, far);
    QTest::mouseRelease(track, Qt::LeftButton, {}, far);
    ASSERT_GE(fx.model->fanModes().size(), 2U);
    EXPECT_EQ(fx.model->fanModes()[1], SheetModel::Mode::constant);
    EXPECT_EQ(fx.model->fanTargets()[1], 6200);
    EXPECT_EQ(fx.model->fanModes()[0], SheetModel::Mode::automatic);
    ASSERT_TRUE(view.card()->autoButton()->isVisible());
    QTest::mouseClick(view.card()->autoButton(), Qt::LeftButton);
    EXPECT_EQ(fx.model->fanModes()[1], SheetModel::Mode::automatic);
    EXPECT_FALSE(view.card()->autoButton()->isVisible());
}

TEST(InsideMacXrayTest, ATrackWithoutWidthIgnoresDrags) {
    test::XrayFixture fx(2);
    FanInspectionCard card(*fx.model, 0, false);
    auto* track = card.track();
    track->setGeometry(0, 0, 2 * FanDragTrack::grow, 30); // no inner width yet
    QTest::mousePress(track, Qt::LeftButton, {}, QPoint(8, 15));
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(8, 15));
    EXPECT_EQ(fx.model->fanModes()[0], SheetModel::Mode::automatic);
}

QColor pixelAt(int fans, SheetModel::AirflowMode mode, QPoint canvasPoint) {
    test::XrayFixture fx(fans);
    fx.model->setAirflowMode(mode);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    QImage image(1000, 630, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view.render(&image);
    return image.pixelColor(canvasPoint);
}

TEST(InsideMacXrayTest, FanlessCaseHasNoGrilleOrHubs) {
    const QColor body = XrayInk::dark().body;
    const QPoint grille(65, 400); // inside the left intake grille (48…82 × 272…422)
    EXPECT_EQ(pixelAt(0, SheetModel::AirflowMode::off, grille), body);
    EXPECT_NE(pixelAt(2, SheetModel::AirflowMode::off, grille), body);
    const QPoint hub(252, 252);
    EXPECT_EQ(pixelAt(0, SheetModel::AirflowMode::off, hub), body);
    EXPECT_NE(pixelAt(1, SheetModel::AirflowMode::off, hub), body);
}

TEST(InsideMacXrayTest, AirRunsOnlyInSimpleMode) {
    const ReduceMotionOverride motion(false);
    test::XrayFixture fx(2);
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    EXPECT_FALSE(view.isAirRunning());
    view.show();
    EXPECT_TRUE(view.isAirRunning());
    fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    EXPECT_FALSE(view.isAirRunning());
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    EXPECT_TRUE(view.isAirRunning());
    // Out of sight and back: XrayAirSightTest, for both views.
}

// A laptop view of two fans shown in Simple, its air running.
struct RunningAir {
    const ReduceMotionOverride motion{false};
    test::XrayFixture fx{2};
    InsideMacXray view{*fx.model, fx.settings(), false};

    RunningAir() {
        fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
        view.resize(1000, 630);
        view.show();
    }
};

TEST(InsideMacXrayTest, TheRunningAirsLanePicturesGoWhenItStops) {
    // While the air runs its lanes are put together from stored pictures; the air standing still, or the
    // view going away, gives their memory back.
    RunningAir running;
    InsideMacXray& view = running.view;
    test::XrayFixture& fx = running.fx;
    auto pictured = [&] {
        waitForAirFrames(); // the pictures are the frame's under way until it is drawn
        return view.lanePictures() != nullptr && view.lanePictures()->bytes() > 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(pictured, 20000));
    fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    EXPECT_EQ(view.lanePictures(), nullptr);
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    ASSERT_TRUE(QTest::qWaitFor(pictured, 20000));
    view.hide();
    EXPECT_EQ(view.lanePictures(), nullptr);
}

TEST(InsideMacXrayTest, TheAirAtRestIsDrawnAgainOnlyForWhatItShows) {
    // Under reduce motion the air stands still and is drawn once for what it shows: another scheme or
    // size draws it again: a view kept through those changes paints as one made for the last.
    test::XrayFixture fx(2);
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    auto drawn = [](InsideMacXray& view) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view.render(&image);
        return image;
    };
    InsideMacXray kept(*fx.model, fx.settings(), true);
    kept.resize(1000, 630);
    const QImage light = drawn(kept);
    kept.setLightScheme(false);
    kept.resize(900, 600);
    const QImage dark = drawn(kept);
    InsideMacXray fresh(*fx.model, fx.settings(), false);
    fresh.resize(900, 600);
    EXPECT_EQ(test::largestDifference(dark, drawn(fresh)), 0) << "scheme and size";
    EXPECT_GT(test::largestDifference(light.copy(0, 0, 900, 600), dark), 0);
}

TEST(InsideMacXrayTest, APartOfTheGreyedViewRepaintedAloneIsThatPartOfTheWhole) {
    // Inspected, the view greys its stack; a repaint greys and composes only the part it asks for.
    test::XrayFixture fx(2);
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    view.inspect(0);
    ASSERT_DOUBLE_EQ(view.flight().flightScale, 1); // landed at once under reduce motion, greyed
    int drawn = 0;
    EXPECT_EQ(test::partRepaintedAloneApart(view, QRect(130, 90, 310, 240), &drawn), 0);
    EXPECT_GT(drawn, 100);
}

TEST(InsideMacXrayTest, TheOpaqueViewLooksAsTheTransparentOneOverTheFramesFills) {
    // Opaque, the view copies the frame's fills and its still layers from one picture: that must look as
    // the transparent view over the fills, at rest and with the air drawn, after the heat has changed the
    // still layers, and greyed while a fan is inspected. The views are taller than the drawing, whose case
    // covers the rest: the fills show beneath it.
    test::XrayFixture fx(2);
    const XraySchematic::Underlay underlay{QColor(250, 250, 252), QColor(226, 232, 237),
                                           QRectF(20, 10, 960, 690)};
    XraySchematic::Underlay clear = underlay;
    clear.card.setAlpha(0);
    InsideMacXray opaque(*fx.model, fx.settings(), true);
    InsideMacXray transparent(*fx.model, fx.settings(), true);
    opaque.setUnderlay(underlay);
    transparent.setUnderlay(clear);
    EXPECT_TRUE(opaque.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(transparent.testAttribute(Qt::WA_OpaquePaintEvent));
    auto drawn = [&](InsideMacXray& view, bool fills) {
        view.resize(1000, 720);
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        if (fills) {
            p.fillRect(image.rect(), underlay.card);
            p.fillRect(underlay.area, underlay.chassis);
        }
        view.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    struct Case {
        SheetModel::AirflowMode mode;
        double celsius;
        bool inspected;
    };
    for (const Case& c :
         {Case{SheetModel::AirflowMode::off, 48, false}, Case{SheetModel::AirflowMode::simple, 48, false},
          Case{SheetModel::AirflowMode::simple, 91, false},
          Case{SheetModel::AirflowMode::simple, 91, true}}) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.mode) << " " << c.celsius << " " << c.inspected);
        fx.model->setAirflowMode(c.mode);
        SheetModelProbe::setTempTarget(*fx.model, c.celsius);
        fx.model->settleDisplay();
        if (c.inspected) {
            opaque.inspect(1);
            transparent.inspect(1);
        }
        const QImage a = drawn(opaque, false);
        EXPECT_EQ(test::largestDifference(a, drawn(transparent, true)), 0);
        if (!c.inspected) { // zoomed in, the drawing covers the view
            EXPECT_EQ(a.pixel(5, 715), underlay.card.rgb()) << "the fills beneath the drawing";
            EXPECT_EQ(a.pixel(500, 695), underlay.chassis.rgb());
        }
    }
}

// Watches a widget's paint events.
class PaintWatch : public QObject {
public:
    std::vector<QRect> painted;
    QRegion region; // all of it

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.push_back(static_cast<QPaintEvent*>(event)->rect());
            region |= static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST(InsideMacXrayTest, AnAirFrameRepaintsOnlyWhereTheAirLies) {
    RunningAir running;
    InsideMacXray& view = running.view;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.lanePictures() != nullptr; }, 20000));
    LaptopAirInputs in;
    in.size = view.size();
    in.fanCount = 2;
    in.blades = true;
    const QRect air = LaptopAir::extent(in);
    ASSERT_LT(air.height(), view.height()); // the case's lower part holds no air
    PaintWatch watch;
    view.installEventFilter(&watch);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::count_if(watch.painted.begin(), watch.painted.end(),
                                 [&](const QRect& r) { return air.contains(r); }) >= 3;
        },
        20000));
    view.removeEventFilter(&watch);
}

// The heat's colours and figures change several times a second: a new temperature repaints around the parts
// that show it (the heatsinks, the die, the memory, the SSD and the battery), not the case's edges.
TEST(InsideMacXrayTest, ANewTemperatureRepaintsTheHeatsPartsAlone) {
    test::XrayFixture fx(2);
    fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    InsideMacXray view(*fx.model, fx.settings(), false);
    // Over the screen's opaque fills, as on the overview: each repaint copies one picture.
    view.setUnderlay({QColor(250, 250, 252), QColor(226, 232, 237), QRectF(20, 10, 960, 610)});
    view.resize(1000, 630);
    view.show();
    QImage first(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&first);
    PaintWatch watch;
    view.installEventFilter(&watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.region.isEmpty(); }, 5000)); // the first paint
    watch.region = QRegion();
    SheetModelProbe::setTempTarget(*fx.model, 88);
    fx.model->settleDisplay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.region.isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    view.removeEventFilter(&watch);
    struct Place {
        const char* name;
        QPoint at;
        bool repainted;
    };
    for (const Place& place :
         {Place{"the die", {500, 321}, true}, Place{"the left heatsink", {200, 110}, true},
          Place{"the right heatsink", {800, 110}, true}, Place{"the SSD", {892, 370}, true},
          Place{"the battery", {528, 562}, true}, Place{"the right vent", {974, 330}, false},
          Place{"the left vent", {26, 330}, false}, Place{"a case corner", {990, 620}, false},
          Place{"the hinge between the heatsinks", {500, 110}, false}}) {
        EXPECT_EQ(watch.region.contains(place.at), place.repainted) << place.name;
    }
    QImage second(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&second);
    EXPECT_NE(first.pixel(500, 321), second.pixel(500, 321)) << "the die's colour";
    // What the window shows after repainting those parts alone is the whole drawing.
    const auto* shown = dynamic_cast<const QImage*>(view.backingStore()->paintDevice());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(view.rect()), second);

    // A tenth more moves the printed figures, not a colour that shows: the figures alone are repainted.
    watch.region = QRegion();
    view.installEventFilter(&watch);
    SheetModelProbe::setTempTarget(*fx.model, 88.1);
    fx.model->settleDisplay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.region.isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    view.removeEventFilter(&watch);
    EXPECT_TRUE(watch.region.contains(QPoint(500, 331))) << "the die's figure";
    EXPECT_FALSE(watch.region.contains(QPoint(528, 562))) << "the battery's figure is the same";
    EXPECT_FALSE(watch.region.contains(QPoint(150, 80))) << "the left heatsink's fins";
    EXPECT_FALSE(watch.region.contains(QPoint(350, 250))) << "the pipe between the figures";
}

// The card is the fan's control as soon as it shows: a press on it while it still grows reaches the
// card (not the backdrop behind it), acts on the fan and finishes the growing.
TEST(InsideMacXrayTest, TheGrowingCardTakesAPressAtOnce) {
    const ReduceMotionOverride motion(false);
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    view.inspect(1);
    view.presenceAnimation().advance(0.1);
    ASSERT_GT(view.inspectionPresence(), 0);
    ASSERT_LT(view.inspectionPresence(), 1);
    auto* track = view.card()->track();
    const QRectF inner = track->trackRect();
    const QPoint far(static_cast<int>(inner.right()) + 4, static_cast<int>(inner.center().y()));
    QWidget* hit = view.childAt(track->mapTo(&view, far));
    ASSERT_EQ(hit, track) << "a click there goes to the card's track";
    QTest::mousePress(hit, Qt::LeftButton, {}, far);
    QTest::mouseRelease(hit, Qt::LeftButton, {}, far);
    EXPECT_EQ(view.focusedFan(), 1);
    ASSERT_GE(fx.model->fanModes().size(), 2U);
    EXPECT_EQ(fx.model->fanModes()[1], SheetModel::Mode::constant);
    EXPECT_EQ(fx.model->fanTargets()[1], 6200);
    EXPECT_DOUBLE_EQ(view.inspectionPresence(), 1);
    EXPECT_TRUE(view.card()->isVisible());
}

// "click anywhere to close": anywhere but the chrome's pill and hint, the empty top row included.
TEST(InsideMacXrayTest, OnlyThePillAndTheHintOfTheTopRowKeepTheInspection) {
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    const auto [pill, hint] =
        FanInspectionChrome::parts(view.size(), QString::fromStdString(LaptopInspection::chromeTitle(2, 0)));
    const QRectF row = FanInspectionChrome::row(view.size());
    struct Case {
        const char* where;
        QPointF at;
        bool keeps;
    };
    const Case cases[] = {
        {"the pill", pill.center(), true},
        {"the hint", hint.center(), true},
        {"the empty middle of the row", QPointF(row.center().x(), row.center().y()), false},
        {"the backdrop", QPointF(500, 300), false},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(view.target(0), Qt::LeftButton);
        ASSERT_EQ(view.focusedFan(), 0) << c.where;
        QTest::mouseClick(&view, Qt::LeftButton, {}, c.at.toPoint());
        EXPECT_EQ(view.focusedFan().has_value(), c.keeps) << c.where;
        view.endInspection();
    }
}

// "Click anywhere to close": a click on the inspected fan itself, where its target lies under the pointer
// (also across the top row), ends the inspection as a click beside it does. The clicks go through the
// window, as the window system delivers them, to whatever widget lies under the pointer.
TEST(InsideMacXrayTest, AClickOnTheInspectedFanEndsTheInspection) {
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int fan : {0, 1}) {
        QTest::mouseClick(view.target(fan), Qt::LeftButton);
        ASSERT_EQ(view.focusedFan(), fan);
        const QRect target = view.target(fan)->geometry();
        ASSERT_TRUE(target.contains(target.center()));
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, target.center());
        EXPECT_FALSE(view.focusedFan().has_value()) << "fan " << fan;
        view.endInspection();
    }
}

// A person without a mouse gets in with Space and out with Escape, and lands on the fan again, ringed:
// with motion too, where the card goes away before the way out ends.
TEST(InsideMacXrayTest, EscapeEndsTheInspectionAndTheKeyboardIsBackOnTheFan) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "with motion");
        ReduceMotionOverride motion(reduce);
        test::XrayFixture fx(2);
        InsideMacXray view(*fx.model, fx.settings(), false);
        view.resize(1000, 630);
        view.show();
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.target(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view.target(1), Qt::Key_Space);
        ASSERT_EQ(view.focusedFan(), 1);
        ASSERT_NE(view.card(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), view.card()->track()) << "the keyboard is on the card";
        EXPECT_TRUE(hasKeyboardFocus(view.card()->track())) << "with the keyboard's ring";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(view.focusedFan().has_value());
        EXPECT_EQ(QApplication::focusWidget(), view.target(1));
        EXPECT_TRUE(hasKeyboardFocus(view.target(1)));
        EXPECT_FALSE(view.target(1)->paintsNothing()) << "the ring is drawn";
    }
}

// A screen reader finds the inspection card's figures as elements of their own: the speed after the
// fan's name, and the range's two ends, following the fan's shown speed. A chassis seat with no fan
// behind it offers none.
TEST(InsideMacXrayTest, TheCardsFiguresAreInTheAccessibilityTree) {
    test::LanguageGuard english("en");
    test::XrayFixture fx(2);
    InsideMacXray view(*fx.model, fx.settings(), false);
    view.resize(1000, 630);
    view.show();
    SheetModelProbe::setFanDisplay(*fx.model, {2180, 2600});
    QTest::mouseClick(view.target(1), Qt::LeftButton);
    FanInspectionCard* card = view.card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(test::accessibleReading(card, "Right fan"), "2,600 RPM");
    EXPECT_EQ(test::accessibleReading(card, "Minimum"), "1,200 RPM");
    EXPECT_EQ(test::accessibleReading(card, "Maximum"), "6,200 RPM");
    EXPECT_EQ(test::accessibleReading(card, "Left fan"), "<none>") << "only the inspected fan";
    // The next display step is heard, as it is seen.
    SheetModelProbe::setFanDisplay(*fx.model, {2180, 3140});
    emit fx.model->displayChanged();
    emit fx.model->changed();
    EXPECT_EQ(test::accessibleReading(card, "Right fan"), "3,140 RPM");

    FanInspectionCard empty(*fx.model, 2, "Top exhaust", false);
    EXPECT_EQ(test::accessibleReading(&empty, "Minimum"), "<none>");
    EXPECT_EQ(test::accessibleReading(&empty, "Top exhaust"), "<none>");
}

// The card's fill runs cool to warm across the fill itself: any fill ends warm.
TEST(InsideMacXrayTest, TheTrackFillEndsWarmAtAnyFraction) {
    const XrayInk ink = XrayInk::of(false);
    FanDragTrack track;
    track.setInk(ink);
    track.resize(400, FanDragTrack::trackHeight + 2 * FanDragTrack::grow);
    track.show();
    for (double fraction : {0.5, 1.0}) {
        track.setFraction(fraction);
        const QImage image = track.grab().toImage();
        const QRectF r = track.trackRect();
        const QPoint nearEnd(static_cast<int>(r.left() + r.width() * fraction) - 10,
                             static_cast<int>(r.center().y()));
        const QColor c = image.pixelColor(nearEnd);
        EXPECT_NEAR(c.red(), ink.warm.red(), 24) << fraction;
        EXPECT_NEAR(c.green(), ink.warm.green(), 24) << fraction;
        EXPECT_NEAR(c.blue(), ink.warm.blue(), 24) << fraction;
    }
}

} // namespace
} // namespace norlo
