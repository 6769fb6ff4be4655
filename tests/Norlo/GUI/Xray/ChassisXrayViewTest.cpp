// The chassis host driven offscreen with the neutral renderer: inspection by click, the flight's
// generations, the card's slider on the model, timers, and the pictures of both schemes.
#include "Norlo/GUI/Xray/ChassisXrayView.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/AccessibleButtons.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Xray/AnimatedAirflow.h"
#include "Norlo/GUI/Xray/ChassisRenderers.h"
#include "Norlo/GUI/Xray/FanInspectionCard.h"
#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "Norlo/GUI/Xray/XrayCardMorph.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "Norlo/GUI/Xray/XrayInk.h"
#include "Norlo/GUI/Xray/XraySchematicFrame.h"
#include "support/Artefacts.h"
#include "support/ImageDifference.h"
#include "support/LanguageGuard.h"
#include "support/PaintRegions.h"
#include "tests/Norlo/GUI/Xray/XrayFixture.h"
#include <QApplication>

namespace norlo {
namespace {

constexpr int hostWidth = 1000;
constexpr int hostHeight = 520;

struct Host {
    test::XrayFixture fx;
    ChassisXrayView view;

    explicit Host(int fans, bool light = false)
        : fx(fans), view(*fx.model, fx.settings(), NeutralXray::shared(), light) {
        view.resize(hostWidth, hostHeight);
    }
    QPoint centreOf(QWidget* w) const { return w->geometry().center(); }
};

// Drives the flight's spring to rest by hand, as its timer would.
void settle(ChassisXrayView& view) {
    for (int i = 0; i < 600 && view.isFlying(); ++i) {
        view.flightSpring()->advance(1.0 / 60);
    }
}

TEST(ChassisXrayViewTest, ClickingASeatInspectsItAndABackdropClickEndsIt) {
    Host h(2);
    h.view.show();
    ASSERT_NE(h.view.target(1), nullptr);
    EXPECT_EQ(h.view.target(2), nullptr);
    QTest::mouseClick(h.view.target(1), Qt::LeftButton);
    ASSERT_EQ(h.view.focusedFan(), 1);
    const ChassisLayout l = h.view.layout();
    EXPECT_EQ(h.view.zoomAnchor(), ChassisXrayRules::zoomAnchor(l, 1));
    EXPECT_DOUBLE_EQ(h.view.flight().drawZoom, ChassisXrayRules::inspectionZoom(l, 1));
    EXPECT_TRUE(h.view.flight().hiRes);
    EXPECT_FALSE(h.view.target(0)->isEnabled());
    EXPECT_FALSE(h.view.target(1)->isEnabled());
    EXPECT_DOUBLE_EQ(h.view.saturation(), ChassisXrayView::focusedSaturation);
    ASSERT_NE(h.view.card(), nullptr);
    // Seat 1 of a layout that is not wide: the card sits at the bottom, trailing.
    EXPECT_EQ(h.view.card()->geometry().right(), hostWidth - 18 - 1);
    EXPECT_EQ(h.view.card()->geometry().bottom(), hostHeight - 18 - 1);

    // Clicks on the card keep the inspection; a second inspect is ignored.
    QTest::mouseClick(h.view.card(), Qt::LeftButton, {}, QPoint(200, 20));
    h.view.inspect(0);
    EXPECT_EQ(h.view.focusedFan(), 1);

    QTest::mouseClick(&h.view, Qt::LeftButton, {}, QPoint(500, 40));
    EXPECT_FALSE(h.view.focusedFan().has_value());
    EXPECT_EQ(h.view.card(), nullptr);
    EXPECT_DOUBLE_EQ(h.view.flight().drawZoom, 1);
    EXPECT_FALSE(h.view.flight().hiRes);
    EXPECT_DOUBLE_EQ(h.view.saturation(), 1);
    EXPECT_TRUE(h.view.target(0)->isEnabled());
    // The anchor stays where the way in put it.
    EXPECT_EQ(h.view.zoomAnchor(), ChassisXrayRules::zoomAnchor(l, 1));
    // Ending again does nothing.
    const int generation = h.view.flight().generation;
    h.view.endInspection();
    EXPECT_EQ(h.view.flight().generation, generation);
}

TEST(ChassisXrayViewTest, AClickOnADisabledTargetAlsoEndsTheInspection) {
    Host h(2);
    h.view.show();
    h.view.inspect(0);
    ASSERT_EQ(h.view.focusedFan(), 0);
    ASSERT_FALSE(h.view.target(1)->isEnabled());
    QTest::mouseClick(h.view.window(), Qt::LeftButton, {}, h.view.target(1)->geometry().center());
    EXPECT_FALSE(h.view.focusedFan().has_value());
}

TEST(ChassisXrayViewTest, ANewFlightOutranksTheOneItInterrupts) {
    const ReduceMotionOverride motion(false);
    Host h(2);
    h.view.show();
    const int generations = h.view.flight().generation;
    h.view.inspect(0);
    ASSERT_TRUE(h.view.isFlying());
    EXPECT_EQ(h.view.focusedFan(), 0); // the focus is set as the flight starts
    settle(h.view);
    const double zoomIn = ChassisXrayRules::inspectionZoom(h.view.layout(), 0);
    EXPECT_DOUBLE_EQ(h.view.flight().drawZoom, zoomIn);
    EXPECT_DOUBLE_EQ(h.view.flight().flightScale, 1);

    // Out of fan 0, and into fan 1 before that flight has landed.
    h.view.endInspection();
    EXPECT_FALSE(h.view.focusedFan().has_value());
    EXPECT_DOUBLE_EQ(h.view.flight().drawZoom, 1); // the zoom went over to the flight scale
    EXPECT_DOUBLE_EQ(h.view.flight().flightScale, zoomIn);
    h.view.flightSpring()->advance(0.05);
    ASSERT_TRUE(h.view.isFlying());
    h.view.inspect(1);
    settle(h.view);
    EXPECT_EQ(h.view.focusedFan(), 1);
    EXPECT_DOUBLE_EQ(h.view.flight().drawZoom, ChassisXrayRules::inspectionZoom(h.view.layout(), 1));
    EXPECT_DOUBLE_EQ(h.view.flight().flightScale, 1);
    EXPECT_TRUE(h.view.flight().hiRes);
    EXPECT_EQ(h.view.flight().generation, generations + 3) << "one generation for each flight: in, out, in";
}

// The largest difference of one colour channel between two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            most = std::max({most, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                             std::abs(p.blue() - q.blue())});
        }
    }
    return most;
}

TEST(ChassisXrayViewTest, TheCardGrowsOutOfItsPlateAndShrinksBackIntoIt) {
    const ReduceMotionOverride motion(false);
    const double chromeEntryScale = 0.96; // the chrome grows in from 0.96 of its size
    Host h(2);
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    h.view.show();
    XrayCardMorph& morph = h.view.morph();
    const QRectF plate = h.view.plateFrame(1);
    ASSERT_FALSE(plate.isEmpty());
    const QImage before = h.view.grab(plate.toAlignedRect()).toImage();
    // The chrome is inset 14; its pill starts with a 6-point dot after 12 of padding, centred in 30.
    const QPoint pillDot(14 + 12 + 6 / 2, 14 + 30 / 2);
    const QColor noChrome = h.view.grab().toImage().pixelColor(pillDot);

    // At the start the card is the plate: the same frame, the live card in place for clicks but not
    // drawn, no chrome yet.
    h.view.inspect(1);
    FanInspectionCard* card = h.view.card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(morph.shown(), 1);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(morph.isCardDrawn());
    EXPECT_EQ(morph.frame(), plate);
    EXPECT_DOUBLE_EQ(morph.chromeOpacity(), 0);
    EXPECT_DOUBLE_EQ(morph.chromeScale(), chromeEntryScale);

    // On the way the frame lies between the plate's and the card's, the chrome fading in.
    const QRectF final(card->geometry());
    morph.presenceAnimation().advance(0.15);
    const double p = morph.presence();
    ASSERT_GT(p, 0);
    ASSERT_LT(p, 1);
    const QRectF between = morph.frame();
    EXPECT_GT(between.width(), plate.width());
    EXPECT_LT(between.width(), final.width());
    EXPECT_GT(between.bottom(), plate.bottom());
    EXPECT_LT(between.bottom(), final.bottom());
    EXPECT_DOUBLE_EQ(morph.chromeOpacity(), p);
    EXPECT_GT(morph.chromeScale(), chromeEntryScale);
    EXPECT_LT(morph.chromeScale(), 1);
    EXPECT_FALSE(morph.isCardDrawn());

    // Grown: the live card takes over at its final frame, the chrome is drawn.
    morph.presenceAnimation().advance(5);
    settle(h.view);
    EXPECT_DOUBLE_EQ(morph.presence(), 1);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(morph.isCardDrawn());
    EXPECT_EQ(QRectF(card->geometry()), final);
    EXPECT_EQ(morph.frame(), final);
    EXPECT_NE(h.view.grab().toImage().pixelColor(pillDot), noChrome);

    // Ending: the card takes no more input and shrinks back from where it is, without a jump.
    h.view.endInspection();
    ASSERT_EQ(h.view.card(), card);
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(morph.shown(), 1);
    EXPECT_EQ(morph.frame(), final);
    EXPECT_DOUBLE_EQ(morph.presenceAnimation().target(), 0);
    morph.presenceAnimation().advance(0.15);
    EXPECT_GT(morph.presence(), 0);
    EXPECT_LT(morph.presence(), 1);

    // A new inspection while the old card shrinks: fan 0's card grows from fan 0's own plate.
    h.view.inspect(0);
    ASSERT_NE(h.view.card(), nullptr);
    EXPECT_EQ(h.view.card()->index(), 0);
    EXPECT_EQ(morph.shown(), 0);
    EXPECT_DOUBLE_EQ(morph.presence(), 0);
    EXPECT_EQ(morph.frame(), h.view.plateFrame(0));
    morph.presenceAnimation().advance(5);
    settle(h.view);
    EXPECT_TRUE(h.view.card()->isVisible());
    EXPECT_EQ(morph.frame(), QRectF(h.view.card()->geometry()));

    // Out again and at rest: no card, no chrome, fan 1's plate drawn in its seat as before.
    h.view.endInspection();
    morph.presenceAnimation().advance(5);
    settle(h.view);
    EXPECT_EQ(h.view.card(), nullptr);
    EXPECT_FALSE(morph.shown().has_value());
    EXPECT_TRUE(morph.covered().empty());
    h.view.hide(); // settles the greying too
    h.view.show();
    EXPECT_DOUBLE_EQ(h.view.saturation(), 1);
    EXPECT_LE(largestDifference(h.view.grab(plate.toAlignedRect()).toImage(), before), 2);
    EXPECT_EQ(h.view.grab().toImage().pixelColor(pillDot), noChrome);
}

TEST(ChassisXrayViewTest, UnderReduceMotionTheCardAndChromeComeAndGoAtOnce) {
    Host h(2);
    h.view.show();
    h.view.inspect(0);
    ASSERT_NE(h.view.card(), nullptr);
    EXPECT_TRUE(h.view.card()->isVisible());
    EXPECT_DOUBLE_EQ(h.view.morph().presence(), 1);
    EXPECT_DOUBLE_EQ(h.view.morph().chromeScale(), 1);
    h.view.endInspection();
    EXPECT_FALSE(h.view.morph().shown().has_value());
    EXPECT_DOUBLE_EQ(h.view.morph().chromeOpacity(), 0);
}

TEST(ChassisXrayViewTest, DraggingTheSliderHoldsThatFanAloneAndAutoHandsItBack) {
    Host h(2);
    h.fx.model->setLinkedFans(true);
    h.view.show();
    h.view.inspect(1);
    ASSERT_NE(h.view.card(), nullptr);
    auto* track = h.view.card()->track();
    const QRectF inner = track->trackRect();
    const int y = static_cast<int>(inner.center().y());
    // The drag starts at the middle of the track and ends past its right end.
    QTest::mousePress(track, Qt::LeftButton, {}, QPoint(static_cast<int>(inner.center().x()), y));
    ASSERT_GE(h.fx.model->fanModes().size(), 2U);
    EXPECT_EQ(h.fx.model->fanModes()[1], SheetModel::Mode::constant);
    EXPECT_EQ(h.fx.model->fanTargets()[1], 3700);
    QTest::mouseMove(track, QPoint(static_cast<int>(inner.right()) + 6, y));
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(static_cast<int>(inner.right()) + 6, y));
    EXPECT_EQ(h.fx.model->fanTargets()[1], 6200);
    EXPECT_EQ(h.fx.model->fanModes()[0], SheetModel::Mode::automatic); // linked or not, only this fan
    EXPECT_DOUBLE_EQ(h.view.card()->values().fraction, 1);
    ASSERT_TRUE(h.view.card()->autoButton()->isVisible());
    QTest::mouseClick(h.view.card()->autoButton(), Qt::LeftButton);
    EXPECT_EQ(h.fx.model->fanModes()[1], SheetModel::Mode::automatic);
    EXPECT_FALSE(h.view.card()->autoButton()->isVisible());
}

TEST(ChassisXrayViewTest, TheCardOfAFailedMissingOrFixedSpeedFan) {
    test::XrayFixture fx(2);
    // A failed fan: commanded but not turning. Its slider is dimmed and ignores drags; AUTO stays.
    fx.model->setFanModes({SheetModel::Mode::automatic, SheetModel::Mode::constant});
    SheetModelProbe::setFanDisplay(*fx.model, {2000, 0});
    FanInspectionCard failed(*fx.model, 1, "Right fan", false);
    ASSERT_TRUE(failed.values().failed);
    EXPECT_FALSE(failed.track()->isEnabled());
    EXPECT_TRUE(failed.autoButton()->isVisibleTo(&failed));
    const auto targetsBefore = fx.model->fanTargets();
    const QPoint near = failed.track()->trackRect().topLeft().toPoint() + QPoint(10, 6);
    QTest::mouseClick(failed.track(), Qt::LeftButton, {}, near);
    EXPECT_EQ(fx.model->fanTargets(), targetsBefore);
    EXPECT_TRUE(fx.harness.service->calls().empty());

    // A fan in auto: no AUTO button, the slider shows the live speed.
    FanInspectionCard automatic(*fx.model, 0, "Left fan", false);
    EXPECT_FALSE(automatic.autoButton()->isVisibleTo(&automatic));
    EXPECT_DOUBLE_EQ(automatic.values().fraction, (2000.0 - 1200) / 5000);

    // No fan behind the index: an empty card.
    FanInspectionCard missing(*fx.model, 5, "Fan", false);
    EXPECT_FALSE(missing.hasFan());
    EXPECT_FALSE(missing.track()->isVisibleTo(&missing));
    EXPECT_FALSE(missing.autoButton()->isVisibleTo(&missing));
    QImage image(missing.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    missing.render(&image, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(200, 50).alpha(), 0);

    // Equal bounds divide by 1: empty at the minimum, full just above it.
    test::ModelHarness equal(std::make_shared<test::FakeFanService>(test::twoFans(2000, 2000)));
    auto model = equal.make();
    SheetModelProbe::setFanDisplay(*model, {2000, 2001});
    EXPECT_DOUBLE_EQ(FanInspectionCard(*model, 0, "Left fan", false).values().fraction, 0);
    EXPECT_DOUBLE_EQ(FanInspectionCard(*model, 1, "Right fan", false).values().fraction, 1);
}

// The hint under the card's track sits between the range's ends, 10 from each: an English one whole and
// centred, a longer German one cut short rather than drawn over the ends' figures.
TEST(ChassisXrayViewTest, TheCardsHintKeepsClearOfTheRangesEnds) {
    const struct {
        const char* language;
        bool failed;
        bool whole;
    } cases[] = {{"en", false, true}, {"de", false, false}, {"de", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.failed ? ", failed" : ""));
        const test::LanguageGuard language(c.language);
        test::XrayFixture fx(2);
        fx.model->setFanModes({SheetModel::Mode::automatic, SheetModel::Mode::constant});
        SheetModelProbe::setFanDisplay(*fx.model, {2000.0, c.failed ? 0.0 : 2000.0});
        FanInspectionCard card(*fx.model, 1, "Right fan", false);
        ASSERT_EQ(card.values().failed, c.failed);
        card.grab(); // paints
        const QRectF hint = card.hintRect();
        // The room left by the ends' figures, "1,200" and "6,200" in the card's number face.
        const double figure = QFontMetricsF(Fonts::mono(10)).horizontalAdvance(QStringLiteral("6,200"));
        EXPECT_NEAR(card.hintRoomFrom(), 16 + figure + 10, 1);
        EXPECT_NEAR(card.hintRoomTo(), FanInspectionCard::cardWidth - 16 - figure - 10, 1);
        EXPECT_GE(hint.left(), card.hintRoomFrom() - 0.5);
        EXPECT_LE(hint.right(), card.hintRoomTo() + 0.5);
        EXPECT_EQ(card.hintShown().endsWith(QChar(0x2026)), !c.whole) << card.hintShown().toStdString();
        if (c.whole) {
            EXPECT_NEAR(hint.center().x(), FanInspectionCard::cardWidth / 2.0, 1);
        }
    }
}

TEST(ChassisXrayViewTest, NoSeatsMeansNoTargetsPlatesOrTimer) {
    const ReduceMotionOverride motion(false);
    Host h(0);
    h.view.show();
    EXPECT_EQ(h.view.target(0), nullptr);
    EXPECT_FALSE(h.view.isAirRunning());
    h.view.inspect(0); // not a seat: the empty card, at the most zoom
    EXPECT_DOUBLE_EQ(h.view.inspectionZoom(), 2.2);
    EXPECT_EQ(h.view.zoomAnchor(), QPointF(0.5, 0.5));
    ASSERT_NE(h.view.card(), nullptr);
    EXPECT_FALSE(h.view.card()->hasFan());
}

TEST(ChassisXrayViewTest, AirRunsOnlyWhileShownAndMoving) {
    const ReduceMotionOverride motion(false);
    Host h(2);
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    EXPECT_FALSE(h.view.isAirRunning());
    h.view.show();
    EXPECT_TRUE(h.view.isAirRunning());
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    EXPECT_FALSE(h.view.isAirRunning());
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::advanced);
    // The GPU layer draws the air where OpenGL is there; the offscreen platform has none, so the canvas
    // keeps drawing it.
    EXPECT_EQ(h.view.layers().gpu, AnimatedAirflow::isAvailable());
    EXPECT_EQ(h.view.airflowLayer() != nullptr, AnimatedAirflow::isAvailable());
    EXPECT_NE(h.view.isAirRunning(), AnimatedAirflow::isAvailable());
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    EXPECT_EQ(h.view.airflowLayer(), nullptr);
    EXPECT_TRUE(h.view.isAirRunning());
    {
        const ReduceMotionOverride reduced(true);
        h.fx.model->setAirflowMode(SheetModel::AirflowMode::advanced);
        EXPECT_EQ(h.view.airflowLayer(), nullptr);
        EXPECT_FALSE(h.view.isAirRunning());
        h.fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
        EXPECT_FALSE(h.view.isAirRunning());
    }
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    EXPECT_TRUE(h.view.isAirRunning());
    // Out of sight and back: XrayAirSightTest, for both views.
}

TEST(ChassisXrayViewTest, ANewTenthRedrawsOnlyTheLabelsAndRepaintsOnlyWhereTheyChanged) {
    Host h(2, true);
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    auto showTemperature = [&](double celsius) {
        SheetModelProbe::setTempTarget(*h.fx.model, celsius);
        h.fx.model->settleDisplay();
        h.view.waitForStills();
    };
    showTemperature(64.38); // prints 64.4
    h.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.view));
    const QImage before = h.view.grab().toImage();
    const auto drawn = h.view.stillRedraws();
    test::PaintRegions paints(h.view);
    paints.take();

    // 64.5 on the label, with the heat colours within the same eighth of a degree.
    showTemperature(64.46);
    const QRegion repainted = paints.take();
    EXPECT_EQ(h.view.stillRedraws().back, drawn.back);
    EXPECT_EQ(h.view.stillRedraws().front, drawn.front + 1);
    ASSERT_FALSE(repainted.isEmpty());
    const QRect box = repainted.boundingRect();
    EXPECT_LT(box.width() * box.height(), hostWidth * hostHeight / 20) << "only around the labels";

    // Everything outside the repainted part is what a whole new picture shows.
    const QImage after = h.view.grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    const double dpr = after.devicePixelRatio();
    int stale = 0;
    int changedInside = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const bool differs = before.pixel(x, y) != after.pixel(x, y);
            const bool inside = repainted.contains(QPoint(int(x / dpr), int(y / dpr)));
            stale += differs && !inside ? 1 : 0;
            changedInside += differs && inside ? 1 : 0;
        }
    }
    EXPECT_EQ(stale, 0);
    EXPECT_GT(changedInside, 0);

    // The same reading again draws and repaints nothing.
    paints.take(); // the pictures taken above
    showTemperature(64.47);
    EXPECT_TRUE(paints.take().isEmpty());
    EXPECT_EQ(h.view.stillRedraws().front, drawn.front + 1);
    // Nor does a new twentieth that prints the same figure, within the same heat colours (64.58 and 64.62
    // both show 64.6).
    showTemperature(64.58);
    paints.take();
    const auto shown = h.view.stillRedraws();
    showTemperature(64.62);
    EXPECT_TRUE(paints.take().isEmpty());
    EXPECT_EQ(h.view.stillRedraws().front, shown.front);
    EXPECT_EQ(h.view.stillRedraws().back, shown.back);
    // New heat colours redraw the parts over the case as it was drawn: the case does not follow the heat,
    // and the glows are their stored shapes in the new colours.
    const int blurs = h.view.glowShapes().blurs();
    EXPECT_GT(blurs, 0);
    showTemperature(71);
    EXPECT_EQ(h.view.stillRedraws().back, shown.back + 1);
    EXPECT_EQ(h.view.stillRedraws().chassis, shown.chassis);
    EXPECT_EQ(h.view.stillRedraws().caseChecks, shown.caseChecks) << "nor is it recorded to be compared";
    EXPECT_EQ(h.view.glowShapes().blurs(), blurs);
    const QRect heated = paints.take().boundingRect();
    EXPECT_FALSE(heated.isEmpty());
    EXPECT_LT(heated.width() * heated.height(), hostWidth * hostHeight / 2) << "only around the heated parts";

    // The case prints the intake's temperature: a new unit draws it again.
    const auto inCelsius = h.view.stillRedraws();
    h.fx.settings().setTemperatureUnit(TemperatureUnit::fahrenheit);
    (void)h.view.grab();
    EXPECT_EQ(h.view.stillRedraws().chassis, inCelsius.chassis + 1);
}

// New heat colours redraw the parts alone, over the case as it was, and repaint around them: what is shown
// after each, up and down the ramp, is what a host drawn anew shows. The housings keep their pixels where
// they lie apart from the parts, also with a hovered fan's glow.
TEST(ChassisXrayViewTest, NewHeatColoursLookAsAHostDrawnAnew) {
    for (const bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "a fan hovered" : "nothing hovered");
        Host h(2, true);
        h.fx.model->setAirflowMode(SheetModel::AirflowMode::off);
        auto showTemperature = [&](Host& host, double celsius) {
            SheetModelProbe::setTempTarget(*host.fx.model, celsius);
            host.fx.model->settleDisplay();
            host.view.waitForStills();
        };
        auto hover = [&](Host& host) {
            if (hovered) {
                emit host.view.target(0)->pointerEntered();
                (void)host.view.grab(); // drawn as a whole with the glow
            }
        };
        showTemperature(h, 64.46);
        h.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.view));
        hover(h);
        const QImage before = h.view.grab().toImage();
        test::PaintRegions paints(h.view);
        paints.take();

        for (const double celsius : {71.0, 88.5, 52.25}) {
            const auto drawn = h.view.stillRedraws();
            showTemperature(h, celsius);
            EXPECT_EQ(h.view.stillRedraws().heatedOnly, drawn.heatedOnly + 1) << celsius;
            const QRegion repainted = paints.take();
            ASSERT_FALSE(repainted.isEmpty()) << celsius;
            const QRect box = repainted.boundingRect();
            EXPECT_LT(box.width() * box.height(), hostWidth * hostHeight * 3 / 4) << celsius;

            Host fresh(2, true);
            fresh.fx.model->setAirflowMode(SheetModel::AirflowMode::off);
            showTemperature(fresh, celsius);
            fresh.view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh.view));
            hover(fresh);
            const QImage after = h.view.grab().toImage();
            const QImage anew = fresh.view.grab().toImage();
            ASSERT_EQ(after.size(), anew.size());
            // The housings drawn again near the parts on a picture of that box alone are rasterized apart
            // from the whole layer's, and may round a level apart.
            EXPECT_LE(largestDifference(after, anew), 1) << celsius;
            paints.take(); // the pictures taken above
        }
        EXPECT_NE(h.view.grab().toImage(), before);
    }
}

// Holds every thread of Qt's global pool until released, so that nothing handed to it can start.
class PoolGate {
public:
    PoolGate() {
        QThreadPool* pool = QThreadPool::globalInstance();
        threads_ = pool->maxThreadCount();
        for (int i = 0; i < threads_; ++i) {
            pool->start([this] {
                started_.release();
                open_.acquire();
            });
        }
        started_.acquire(threads_);
    }
    ~PoolGate() { release(); }
    PoolGate(const PoolGate&) = delete;
    PoolGate& operator=(const PoolGate&) = delete;
    void release() {
        open_.release(threads_);
        threads_ = 0;
    }

private:
    int threads_ = 0;
    QSemaphore started_;
    QSemaphore open_;
};

// What a fresh host of the view's size shows at the model's reading.
QImage freshDrawing(test::XrayFixture& fx, QSize size) {
    ChassisXrayView fresh(*fx.model, fx.settings(), NeutralXray::shared(), true);
    fresh.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    fresh.render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

QImage ownDrawing(ChassisXrayView& view);

// A light host with the air off, at a reading of 50 °C, whose still layers are watched as new readings come.
struct StillsHost : Host {
    StillsHost() : Host(2, true) {
        fx.model->setAirflowMode(SheetModel::AirflowMode::off);
        setTemperature(50);
    }
    void setTemperature(double celsius) {
        SheetModelProbe::setTempTarget(*fx.model, celsius);
        fx.model->settleDisplay();
    }
    // Shows the view and waits for its still layers to be drawn; false when the window never came up.
    bool showDrawn() {
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) {
            return false;
        }
        view.waitForStills();
        return true;
    }
};

TEST(ChassisXrayViewTest, ANewReadingsLayersAreDrawnOnThePoolAndShownWhenDone) {
    if (drawsInPlace()) {
        // There the layers are drawn on the main thread as the reading arrives, and Qt's raster engine hands
        // their large fills to the pool this test holds.
        GTEST_SKIP() << "under the thread checker the still layers are drawn in place";
    }
    // A new reading hands the still layers' drawing to the pool and returns: the view shows the layers it
    // has until the drawing is done, then swaps them in and repaints where they changed.
    StillsHost h;
    ASSERT_TRUE(h.showDrawn());
    QCoreApplication::processEvents();
    const QImage before = ownDrawing(h.view);
    const auto drawn = h.view.stillRedraws();

    {
        PoolGate gate; // a main thread that waited for the pool would never come back from here
        h.setTemperature(71);
        EXPECT_EQ(h.view.stillRedraws().back, drawn.back);
        EXPECT_EQ(h.view.stillRedraws().front, drawn.front);
    }
    // Drawn or not, nothing is shown before the drawing is delivered to the main thread.
    EXPECT_EQ(test::largestDifference(ownDrawing(h.view), before), 0);
    test::PaintRegions paints(h.view); // from here: a drawing of the view is a paint too
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents(); // the delivery, which asks for a repaint
    EXPECT_EQ(h.view.stillRedraws().back, drawn.back + 1);
    EXPECT_EQ(h.view.stillRedraws().heatedOnly, drawn.heatedOnly + 1);
    EXPECT_EQ(h.view.stillRedraws().front, drawn.front + 1);
    const QRegion repainted = paints.take();
    EXPECT_FALSE((QRegion(h.view.rect()) - repainted).isEmpty()) << "only where the layers changed";
    const QImage after = ownDrawing(h.view);
    EXPECT_EQ(test::largestDifference(after, freshDrawing(h.fx, h.view.size())), 0);
    // Every pixel that changed was repainted.
    int changed = 0;
    int missed = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                missed += repainted.contains(QPoint(x, y)) ? 0 : 1;
            }
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(missed, 0);
}

TEST(ChassisXrayViewTest, OnlyTheLatestReadingIsDrawnAfterTheOneUnderWayAndAStaleDrawingIsDropped) {
    if (drawsInPlace()) {
        // There the layers are drawn on the main thread as the reading arrives, and Qt's raster engine hands
        // their large fills to the pool this test holds.
        GTEST_SKIP() << "under the thread checker the still layers are drawn in place";
    }
    StillsHost h;
    ASSERT_TRUE(h.showDrawn());
    const auto drawn = h.view.stillRedraws();

    // Three readings while the first is drawn: the first, then only the last of the other two.
    {
        PoolGate gate;
        h.setTemperature(71);
        h.setTemperature(90);
        h.setTemperature(97);
    }
    h.view.waitForStills();
    QCoreApplication::processEvents(); // the queued deliveries the wait took first
    EXPECT_EQ(h.view.stillRedraws().back, drawn.back + 2);
    EXPECT_EQ(test::largestDifference(ownDrawing(h.view), freshDrawing(h.fx, h.view.size())), 0);

    // A drawing for the old size, done after the view was resized, is not shown.
    {
        PoolGate gate;
        h.setTemperature(62);
        h.view.resize(hostWidth - 120, hostHeight - 40);
    }
    QThreadPool::globalInstance()->waitForDone();
    (void)h.view.grab();               // the new size drawn in place
    QCoreApplication::processEvents(); // then the old drawing's delivery
    EXPECT_EQ(h.view.size(), QSize(hostWidth - 120, hostHeight - 40));
    EXPECT_EQ(test::largestDifference(ownDrawing(h.view), freshDrawing(h.fx, h.view.size())), 0);
}

// Counts the paint cycles Qt runs for a window: each one paints what is marked and flushes it.
class PaintCycles : public QObject {
public:
    explicit PaintCycles(QWidget& window) { window.installEventFilter(this); }
    int take() { return std::exchange(count_, 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        count_ += event->type() == QEvent::UpdateRequest ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }

private:
    int count_ = 0;
};

// While the frame pulse beats (a figure rolling beside the view), a drawing done a few milliseconds after
// the display step that asked for it waits for the pulse's next pass and is painted in that frame's paint
// cycle, not in one of its own; the pulse stopping first shows it at once.
TEST(ChassisXrayViewTest, ADrawingDoneWhileThePulseBeatsIsPaintedWithItsNextFrame) {
    if (drawsInPlace()) {
        GTEST_SKIP() << "under the thread checker the still layers are drawn in place";
    }
    StillsHost h;
    ASSERT_TRUE(h.showDrawn());
    QCoreApplication::processEvents();
    PaintCycles cycles(h.view);
    FramePulse& pulse = FramePulse::shared();
    const QRect corner(0, 0, 6, 6); // what a rolling figure's frame repaints
    int member = 0;
    const struct {
        const char* what;
        double celsius;
        bool pulseStops; // the roll ends before the pulse's next pass
    } cases[] = {{"the next pass shows it", 71, false}, {"the pulse stopping shows it", 90, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Due an hour from the pulse's start: its timer never runs a pass on its own here.
        constexpr int hourSteps = 3600 * FramePulse::stepsPerSecond;
        pulse.join(
            &member, [&h, corner] { h.view.update(corner); }, hourSteps);
        {
            PoolGate gate;
            h.setTemperature(c.celsius);
            QCoreApplication::processEvents(); // the step's own repaints (the plates), if any
        }
        cycles.take();
        test::PaintRegions paints(h.view);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents(); // the delivery
        EXPECT_EQ(cycles.take(), 0) << "no paint cycle of its own";
        EXPECT_TRUE(paints.take().isEmpty());
        if (c.pulseStops) {
            pulse.leave(&member);
        } else {
            pulse.beat();   // a pass by hand: the member's frame,
            pulse.runDue(); // then what rides on it
            pulse.leave(&member);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(cycles.take(), 1);
        const QRegion repainted = paints.take();
        EXPECT_FALSE((repainted - corner).isEmpty()) << "the new heat is shown";
        EXPECT_EQ(repainted.contains(corner), !c.pulseStops) << "with the frame";
        EXPECT_EQ(test::largestDifference(ownDrawing(h.view), freshDrawing(h.fx, h.view.size())), 0);
    }
    EXPECT_FALSE(pulse.isBeating());
}

// The heated parts' picture is let go while the view is hidden, also when a drawing is under way as it
// hides, and made again at the next new heat once shown, which then looks as a host drawn anew.
TEST(ChassisXrayViewTest, AHiddenViewLetsTheHeatedPartsPictureGo) {
    Host h(2, true);
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    auto setTemperature = [&](double celsius) {
        SheetModelProbe::setTempTarget(*h.fx.model, celsius);
        h.fx.model->settleDisplay();
    };
    setTemperature(50);
    h.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.view));
    h.view.waitForStills();
    setTemperature(71);
    h.view.waitForStills();
    EXPECT_TRUE(h.view.holdsHeatScratch());
    h.view.hide();
    EXPECT_FALSE(h.view.holdsHeatScratch());

    h.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.view));
    (void)h.view.grab();
    const auto drawn = h.view.stillRedraws();
    if (!drawsInPlace()) {
        PoolGate gate; // the drawing waits until the view is hidden
        setTemperature(88);
        h.view.hide();
    } else {
        setTemperature(88);
        h.view.hide();
    }
    h.view.waitForStills();
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.view.holdsHeatScratch());

    h.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.view));
    (void)h.view.grab();
    setTemperature(62);
    h.view.waitForStills();
    QCoreApplication::processEvents();
    EXPECT_GT(h.view.stillRedraws().heatedOnly, drawn.heatedOnly);
    EXPECT_TRUE(h.view.holdsHeatScratch());
    EXPECT_EQ(test::largestDifference(ownDrawing(h.view), freshDrawing(h.fx, h.view.size())), 0);
}

TEST(ChassisXrayViewTest, TheOpaqueDrawingLooksAsTheTransparentOneOverTheFramesFills) {
    // Opaque, the host copies the frame's fills and its back layer from one picture; that picture must
    // look as the transparent drawing over the fills, and follow a reading that changes the heat colours.
    Host h(2);
    const XraySchematic::Underlay underlay{QColor(250, 250, 252), QColor(226, 232, 237),
                                           QRectF(40, 30, 900, 460)};
    auto opaque = [&] {
        h.view.setUnderlay(underlay);
        QImage image(h.view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        h.view.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    auto overFills = [&] {
        XraySchematic::Underlay clear = underlay;
        clear.card.setAlpha(0);
        h.view.setUnderlay(clear);
        QImage image(h.view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(underlay.card);
        QPainter p(&image);
        p.fillRect(underlay.area, underlay.chassis);
        h.view.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    for (const double celsius : {48.0, 83.0}) {
        SCOPED_TRACE(celsius);
        SheetModelProbe::setTempTarget(*h.fx.model, celsius);
        h.fx.model->settleDisplay();
        const QImage a = opaque();
        const QImage b = overFills();
        EXPECT_EQ(test::largestDifference(a, b), 0);
        EXPECT_NE(a.pixel(500, 10), qRgb(0, 0, 0)) << "the opaque drawing covers all of itself";
    }
}

TEST(ChassisXrayViewTest, ARepaintOfSeveralPlacesAtRestDrawsWhatAWholeRepaintDraws) {
    // At rest a repaint of several places is drawn place by place, each under its own clip: within the
    // places it must draw what a repaint of the whole view draws there (no place drawn twice or shifted),
    // and nothing outside them, transparent or over the frame's fills.
    Host h(2);
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    SheetModelProbe::setTempTarget(*h.fx.model, 71.3);
    h.fx.model->settleDisplay();
    const QRectF left = h.view.plateFrame(0);
    const QRectF right = h.view.plateFrame(1);
    QRegion places(left.toAlignedRect().adjusted(-2, -2, 2, 2));
    places += right.toAlignedRect().adjusted(-2, -2, 2, 2);
    places += QRect(left.center().toPoint() + QPoint(-30, 40), QSize(60, 90)); // rows shared with a plate
    ASSERT_GT(places.rectCount(), 2);
    const XraySchematic::Underlay underlay{QColor(250, 250, 252), QColor(226, 232, 237),
                                           QRectF(40, 30, 900, 460)};
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque);
        if (opaque) {
            h.view.setUnderlay(underlay);
        }
        auto drawn = [&](const QRegion& region) {
            QImage image(h.view.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter p(&image);
            // render() puts the region's bounding rect at the offset: there, the places stay where they are.
            h.view.render(&p, region.boundingRect().topLeft(), region, QWidget::DrawWindowBackground);
            return image;
        };
        const QImage whole = drawn(QRegion());
        const QImage parts = drawn(places);
        int differing = 0;
        int outside = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                if (places.contains(QPoint(x, y))) {
                    differing += parts.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
                } else {
                    outside += parts.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST(ChassisXrayViewTest, ACaseThatFollowsTheHeatIsDrawnAgainWithIt) {
    // The studio's rear face takes the heat colours: its case is drawn again with them, and the host still
    // shows what a fresh host shows at that temperature.
    test::XrayFixture fx(2);
    fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    ChassisXrayView view(*fx.model, fx.settings(), StudioSectionXray::shared(), false);
    view.resize(hostWidth, hostHeight);
    SheetModelProbe::setTempTarget(*fx.model, 50);
    fx.model->settleDisplay();
    (void)view.grab();
    const auto drawn = view.stillRedraws();
    SheetModelProbe::setTempTarget(*fx.model, 90);
    fx.model->settleDisplay();
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(view.stillRedraws().chassis, drawn.chassis + 1);
    ChassisXrayView fresh(*fx.model, fx.settings(), StudioSectionXray::shared(), false);
    fresh.resize(hostWidth, hostHeight);
    EXPECT_EQ(test::largestDifference(shown, fresh.grab().toImage()), 0);
}

// The view's own drawing, without its children (the targets' focus ring of a shown window).
QImage ownDrawing(ChassisXrayView& view) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    view.render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

TEST(ChassisXrayViewTest, EveryFamilyFollowingTheHeatShowsWhatAFreshHostShows) {
    // A new reading draws the heated parts again over the case within the area they can paint, and the
    // labels when a figure or its colour changes; the plates show new speeds from their pictures, and the
    // targets stay where they were placed: the view must still show, within a level, what a host drawing
    // everything anew shows at that reading, up and down the range and across the hot colours, with its
    // targets where the fresh host puts them.
    for (ChassisFamily family : ChassisFamilies::allCases) {
        const ChassisRenderer* renderer = chassisRendererFor(family);
        if (renderer == nullptr) {
            continue;
        }
        SCOPED_TRACE(toString(family));
        test::XrayFixture fx(2);
        fx.model->setAirflowMode(SheetModel::AirflowMode::off);
        ChassisXrayView view(*fx.model, fx.settings(), *renderer, false);
        view.resize(hostWidth, hostHeight);
        auto showReading = [&](double celsius, std::vector<double> rpms) {
            SheetModelProbe::setTempTarget(*fx.model, celsius);
            fx.model->settleDisplay();
            SheetModelProbe::setFanDisplay(*fx.model, std::move(rpms));
            emit fx.model->displayChanged();
            emit fx.model->changed();
            view.waitForStills();
        };
        showReading(40, {1200, 1200});
        view.show(); // exposed, it draws each new reading as it comes
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const auto drawn = view.stillRedraws();
        const struct {
            double celsius;
            std::vector<double> rpms;
        } readings[] = {{40.3, {1200.4, 1210}},  {52.7, {1850, 1999.6}}, {64.46, {2400, 2400}},
                        {64.55, {2400.2, 2401}}, {78.9, {4100, 3980}},   {91.2, {5800, 6100}},
                        {104.0, {6900, 6950}},   {61.05, {2000, 1500}}};
        for (const auto& reading : readings) {
            SCOPED_TRACE(reading.celsius);
            showReading(reading.celsius, reading.rpms);
            ChassisXrayView fresh(*fx.model, fx.settings(), *renderer, false);
            fresh.resize(hostWidth, hostHeight);
            (void)fresh.grab(); // laid out as the shown one
            // A level apart at most where the housings are drawn again over the heated parts.
            EXPECT_LE(test::largestDifference(ownDrawing(view), ownDrawing(fresh)), 1);
            for (int seat = 0; seat < static_cast<int>(view.layout().seats.size()); ++seat) {
                ASSERT_NE(view.target(seat), nullptr);
                ASSERT_NE(fresh.target(seat), nullptr);
                EXPECT_EQ(view.target(seat)->geometry(), fresh.target(seat)->geometry()) << seat;
                EXPECT_EQ(view.target(seat)->accessibleName(), fresh.target(seat)->accessibleName()) << seat;
            }
        }
        EXPECT_GT(view.stillRedraws().figuresOnly, 0) << "new figures were drawn alone";
        if (!renderer->caseFollowsHeat()) {
            EXPECT_EQ(view.stillRedraws().chassis, drawn.chassis);
            EXPECT_GT(view.stillRedraws().heatedOnly, 0) << "the heated parts were drawn alone";
        }
    }
}

TEST(ChassisXrayViewTest, HoverHighlightsOnlyWhileNothingIsInspected) {
    Host h(2);
    h.view.show();
    emit h.view.target(0)->pointerEntered();
    EXPECT_EQ(h.view.hoveredFan(), 0);
    EXPECT_TRUE(h.view.target(0)->isHovered());
    emit h.view.target(1)->pointerLeft(); // leaving another seat keeps the hover
    EXPECT_EQ(h.view.hoveredFan(), 0);
    h.view.inspect(0);
    EXPECT_FALSE(h.view.hoveredFan().has_value()); // cleared when the inspection starts
    emit h.view.target(1)->pointerEntered();
    EXPECT_FALSE(h.view.hoveredFan().has_value());
}

TEST(ChassisXrayViewTest, EveryFamilyInspectsSeatZeroAndATapReturns) {
    for (ChassisFamily family : ChassisFamilies::allCases) {
        const ChassisRenderer* renderer = chassisRendererFor(family);
        if (renderer == nullptr) {
            continue;
        }
        test::XrayFixture fx(2);
        ChassisXrayView view(*fx.model, fx.settings(), *renderer, false);
        const ChassisLayout l = view.layout();
        view.resize(1000, static_cast<int>(1000 / l.aspectRatio()));
        view.show();
        ASSERT_NE(view.target(0), nullptr) << toString(family);
        QTest::mouseClick(view.target(0), Qt::LeftButton);
        EXPECT_EQ(view.focusedFan(), 0) << toString(family);
        EXPECT_DOUBLE_EQ(view.flight().drawZoom, ChassisXrayRules::inspectionZoom(l, 0)) << toString(family);
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(500, 5));
        EXPECT_FALSE(view.focusedFan().has_value()) << toString(family);
        EXPECT_DOUBLE_EQ(view.flight().drawZoom, 1) << toString(family);
    }
    // The compact workstation's rotor (radius 175) would take 2.77: capped at 2.2.
    EXPECT_DOUBLE_EQ(ChassisXrayRules::inspectionZoom(ChassisLayout::studioSection(), 0), 2.2);
}

TEST(ChassisXrayViewTest, AFirstClickThroughTheWindowReachesTheFanOfEveryFamily) {
    // As a person's click arrives: through the window system into a window just shown, the host laid
    // out inside it, with no event handled before.
    for (ChassisFamily family : ChassisFamilies::allCases) {
        const ChassisRenderer* renderer = chassisRendererFor(family);
        if (renderer == nullptr) {
            continue;
        }
        test::XrayFixture fx(2);
        QWidget window;
        auto* box = new QVBoxLayout(&window);
        box->setContentsMargins(12, 40, 12, 12);
        auto* view = new ChassisXrayView(*fx.model, fx.settings(), *renderer, false);
        box->addWidget(view);
        window.resize(1000, 620);
        window.show();
        ASSERT_NE(view->target(0), nullptr) << toString(family);
        const QPoint seat = view->target(0)->geometry().center();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, view->mapTo(&window, seat));
        EXPECT_EQ(view->focusedFan(), 0) << toString(family);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, view->mapTo(&window, QPoint(500, 5)));
        EXPECT_FALSE(view->focusedFan().has_value()) << toString(family);
    }
}

TEST(ChassisXrayViewTest, FamiliesWithARendererGetTheHost) {
    test::XrayFixture fx(2);
    for (ChassisFamily family : ChassisFamilies::allCases) {
        std::unique_ptr<XraySchematic> view(
            makeXraySchematic(family, *fx.model, fx.settings(), false, nullptr));
        const bool host = dynamic_cast<ChassisXrayView*>(view.get()) != nullptr;
        EXPECT_EQ(host, chassisRendererFor(family) != nullptr) << toString(family);
    }
}

QImage picture(ChassisXrayView& view, std::optional<int> inspect) {
    if (inspect) {
        view.inspect(*inspect);
    }
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(XrayInk::of(false).body);
    view.render(&image);
    return image;
}

// Steps every spring of an inspection by hand, as their timers would.
void step(ChassisXrayView& view, double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        view.flightSpring()->advance(1.0 / 60);
        view.saturationSpring()->advance(1.0 / 60);
        view.morph().presenceAnimation().advance(1.0 / 60);
    }
}

TEST(ChassisXrayViewTest, MorphPicturesOnTheWayInAndOut) {
    const test::LanguageGuard english("en");
    const ReduceMotionOverride motion(false);
    struct Shot {
        const ChassisRenderer* renderer;
        int fans;
        const char* name;
    };
    for (const Shot& shot : {Shot{&NeutralXray::shared(), 4, "neutral"},
                             Shot{chassisRendererFor(ChassisFamily::studioSection), 2, "studio"}}) {
        ASSERT_NE(shot.renderer, nullptr);
        test::XrayFixture fx(shot.fans);
        fx.model->setAirflowMode(SheetModel::AirflowMode::off);
        ChassisXrayView view(*fx.model, fx.settings(), *shot.renderer, false);
        view.resize(1000, static_cast<int>(1000 / view.layout().aspectRatio()));
        view.show();
        std::map<std::string, QImage> pictures;
        auto save = [&](const std::string& moment) {
            pictures[moment] = view.grab().toImage();
            pictures[moment].save(QString::fromStdString(
                test::artefactPath("chassis-host-morph-" + std::string(shot.name) + "-" + moment + ".png")));
        };
        save("rest");
        view.inspect(1);
        save("in-0");
        step(view, 0.12);
        save("in-1");
        step(view, 0.12);
        save("in-2");
        step(view, 2);
        save("in-3");
        view.endInspection();
        step(view, 0.12);
        save("out-1");
        step(view, 0.12);
        save("out-2");
        step(view, 2);
        save("out-3");
        EXPECT_EQ(view.card(), nullptr) << shot.name;

        // Pixels more than a few levels apart between two moments.
        const auto apart = [&](const std::string& a, const std::string& b) {
            const QImage p = pictures[a].convertToFormat(QImage::Format_ARGB32);
            const QImage q = pictures[b].convertToFormat(QImage::Format_ARGB32);
            int count = 0;
            for (int y = 0; y < p.height(); ++y) {
                const auto* pl = reinterpret_cast<const QRgb*>(p.constScanLine(y));
                const auto* ql = reinterpret_cast<const QRgb*>(q.constScanLine(y));
                for (int x = 0; x < p.width(); ++x) {
                    count += std::max({std::abs(qRed(pl[x]) - qRed(ql[x])),
                                       std::abs(qGreen(pl[x]) - qGreen(ql[x])),
                                       std::abs(qBlue(pl[x]) - qBlue(ql[x]))}) > 8
                                 ? 1
                                 : 0;
                }
            }
            return count;
        };
        // Every step on the way in and out moves the picture; the inspection differs from the view at rest,
        // and the way out ends on the view at rest again.
        const int moves = pictures["rest"].width() * pictures["rest"].height() / 100;
        const std::pair<const char*, const char*> moving[] = {
            {"in-0", "in-1"},   {"in-1", "in-2"},   {"in-2", "in-3"}, {"in-3", "out-1"},
            {"out-1", "out-2"}, {"out-2", "out-3"}, {"rest", "in-3"}};
        for (const auto& [from, to] : moving) {
            EXPECT_GT(apart(from, to), moves) << shot.name << ": " << from << " to " << to;
        }
        EXPECT_EQ(apart("rest", "out-3"), 0) << shot.name;
    }
}

// The host draws the neutral chassis for every fan count, in each scheme's ink: the canvas around the case
// in the scheme's body colour, a fan drawn under each seat's target and no target beyond the fan count;
// each count draws a picture of its own. An inspection changes the picture.
TEST(ChassisXrayViewTest, NeutralPicturesForEveryFanCountInBothSchemes) {
    const test::LanguageGuard english("en");
    for (bool light : {false, true}) {
        const QRgb body = XrayInk::of(light).body.rgb();
        QImage fewerFans;
        for (int fans = 0; fans <= 4; ++fans) {
            SCOPED_TRACE(std::to_string(fans) + (light ? " fans, light" : " fans, dark"));
            Host h(fans, light);
            h.view.show();
            const QImage image = picture(h.view, std::nullopt);
            const std::string name =
                "chassis-host-neutral-" + std::to_string(fans) + (light ? "-light" : "-dark");
            image.save(QString::fromStdString(test::artefactPath(name + ".png")));
            EXPECT_EQ(image.pixel(2, 2), body) << "the canvas beside the case";
            for (int seat = 0; seat < fans; ++seat) {
                ASSERT_NE(h.view.target(seat), nullptr) << seat;
                const QPoint centre =
                    h.view.target(seat)->geometry().center() * 2; // drawn at twice the pixels
                EXPECT_NE(image.pixel(centre), body) << "no fan drawn in seat " << seat;
            }
            EXPECT_EQ(h.view.target(fans), nullptr);
            if (!fewerFans.isNull()) {
                EXPECT_NE(image, fewerFans) << "the same picture as one fan fewer";
            }
            fewerFans = image;
        }
    }
    Host inspected(2);
    inspected.view.show();
    const QImage atRest = picture(inspected.view, std::nullopt);
    const QImage inspecting = picture(inspected.view, 1);
    inspecting.save(QString::fromStdString(test::artefactPath("chassis-host-neutral-inspect.png")));
    EXPECT_EQ(inspected.view.focusedFan(), 1);
    EXPECT_NE(inspecting, atRest);
}

TEST(ChassisXrayViewTest, APartOfTheGreyedViewRepaintedAloneIsThatPartOfTheWhole) {
    // Inspected, the view greys its stack; a repaint greys and composes only the part it asks for.
    Host h(2);
    h.fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    h.view.show();
    h.view.inspect(0);
    settle(h.view);
    ASSERT_FALSE(h.view.isFlying()); // landed, greyed
    int drawn = 0;
    EXPECT_EQ(test::partRepaintedAloneApart(h.view, QRect(120, 70, 300, 230), &drawn), 0);
    EXPECT_GT(drawn, 100);
}

// Escape leaves an inspection of the host too, and the target under the pointer is ringed in the
// scheme's cool label ink.
TEST(ChassisXrayViewTest, EscapeEndsTheInspectionAndTheRingFollowsTheScheme) {
    Host h(2, true);
    h.view.show();
    QApplication::setActiveWindow(&h.view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.view));
    EXPECT_EQ(h.view.target(0)->ringColor(), XrayInk::of(true).coolLabel);
    h.view.setLightScheme(false);
    EXPECT_EQ(h.view.target(0)->ringColor(), XrayInk::of(false).coolLabel);
    // Reached with Tab (the window's first Tab stop holds the window's own focus until then).
    h.view.target(0)->clearFocus();
    h.view.target(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(h.view.target(0), Qt::Key_Space);
    ASSERT_EQ(h.view.focusedFan(), 0);
    EXPECT_EQ(QApplication::focusWidget(), h.view.card()->track());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(h.view.focusedFan().has_value());
    EXPECT_EQ(QApplication::focusWidget(), h.view.target(0));
    EXPECT_TRUE(hasKeyboardFocus(h.view.target(0)));
}

// A click with no pointer motion before it (a touch, a tool's click where the pointer already is) and a
// screen reader's press each open the inspection: the hover face is never needed.
TEST(ChassisXrayViewTest, AClickWithoutHoverInspects) {
    AccessibleButtons::install(); // as the application does at its start, before any view asks
    const std::vector<std::pair<const char*, std::function<void(ChassisXrayView&, XrayFanTarget*)>>> ways{
        {"a click through the window, with no motion first",
         [](ChassisXrayView& view, XrayFanTarget* t) {
             QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, t->geometry().center());
         }},
        {"the accessible press",
         [](ChassisXrayView&, XrayFanTarget* t) {
             QAccessibleInterface* face = QAccessible::queryAccessibleInterface(t);
             ASSERT_NE(face, nullptr);
             ASSERT_NE(face->actionInterface(), nullptr);
             face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }},
    };
    for (const auto& [what, click] : ways) {
        SCOPED_TRACE(what);
        Host h(2);
        h.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.view));
        XrayFanTarget* t = h.view.target(1);
        ASSERT_FALSE(t->isHovered());
        click(h.view, t);
        EXPECT_EQ(h.view.focusedFan(), 1);
    }
}

// With motion the card goes away at the start of the way out, which moves the focus on: Escape still lands
// the keyboard, ringed, on the fan it came from.
TEST(ChassisXrayViewTest, EscapeWithMotionRingsTheFanAgain) {
    ReduceMotionOverride motion(false);
    Host h(2, true);
    h.view.show();
    QApplication::setActiveWindow(&h.view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.view));
    h.view.target(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(h.view.target(1), Qt::Key_Return);
    ASSERT_EQ(h.view.focusedFan(), 1);
    ASSERT_TRUE(hasKeyboardFocus(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(h.view.focusedFan().has_value());
    EXPECT_EQ(QApplication::focusWidget(), h.view.target(1));
    EXPECT_TRUE(hasKeyboardFocus(h.view.target(1)));
    EXPECT_FALSE(h.view.target(1)->paintsNothing()) << "the ring is drawn";
}

// A control elsewhere in the window that takes Escape for itself.
class EscapeTaker : public QPushButton {
public:
    using QPushButton::QPushButton;
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            ++escapes;
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// While a fan is inspected, Escape ends the inspection from wherever Tab took the keyboard past the card,
// and the keyboard stays there. With nothing inspected, the rest of the window keeps Escape for itself.
TEST(ChassisXrayViewTest, EscapeAfterTabbingPastTheCardStillEndsTheInspection) {
    using Make = std::function<XraySchematic*(test::XrayFixture&, QWidget*)>;
    const std::vector<std::pair<const char*, Make>> drawings{
        {"the host view",
         [](test::XrayFixture& fx, QWidget* parent) {
             return new ChassisXrayView(*fx.model, fx.settings(), NeutralXray::shared(), true, parent);
         }},
        {"the laptop's view",
         [](test::XrayFixture& fx, QWidget* parent) {
             return new InsideMacXray(*fx.model, fx.settings(), true, parent);
         }},
    };
    for (const auto& [what, make] : drawings) {
        SCOPED_TRACE(what);
        test::XrayFixture fx(2);
        QWidget window;
        XraySchematic* view = make(fx, &window);
        view->setGeometry(0, 0, hostWidth, hostHeight);
        auto* elsewhere = new EscapeTaker(QStringLiteral("Elsewhere"), &window);
        elsewhere->setGeometry(hostWidth, 0, 120, 30);
        window.resize(hostWidth + 120, hostHeight);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        elsewhere->setFocus(Qt::TabFocusReason);
        QTest::keyClick(elsewhere, Qt::Key_Escape);
        EXPECT_EQ(elsewhere->escapes, 1) << "nothing inspected: Escape is the control's";

        ASSERT_NE(view->target(0), nullptr);
        view->target(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->target(0), Qt::Key_Return);
        ASSERT_EQ(view->focusedFan(), 0);
        for (int i = 0; i < 10 && view->isAncestorOf(QApplication::focusWidget()); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), elsewhere) << "Tab moves on past the card";
        QTest::keyClick(elsewhere, Qt::Key_Escape);
        EXPECT_FALSE(view->focusedFan().has_value());
        EXPECT_EQ(QApplication::focusWidget(), elsewhere);
        EXPECT_EQ(elsewhere->escapes, 1) << "the inspection's Escape";

        QTest::keyClick(elsewhere, Qt::Key_Escape);
        EXPECT_EQ(elsewhere->escapes, 2) << "the control's own again once the inspection ended";
    }
}

} // namespace
} // namespace norlo
