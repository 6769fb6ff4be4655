#include <clocale>
#include <cmath>

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Panel/HeaderCardRules.h"
#include "Norlo/GUI/Panel/PillRow.h"
#include "Norlo/GUI/Panel/PopoverHeaderCard.h"
#include "NorloCore/NumberFormat.h"
#include "support/CommaLocale.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

namespace {

BoostState lease(bool active, bool held, bool waking, double remaining, const char* label = "Boost") {
    BoostState s;
    s.leaseActive = active;
    if (active) {
        s.leaseLabel = label;
    }
    s.held = held;
    s.waking = waking;
    s.remaining = remaining;
    s.fraction = held ? 1 : remaining / 60;
    return s;
}

QAction* menuAction(PresetPill& pill, const QString& title) {
    for (QAction* a : pill.menu()->actions()) {
        if (a->text() == title) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

TEST(PillRulesTest, CaptionSpokenLabelAndRing) {
    test::LanguageGuard english("en");
    struct Case {
        BoostState state;
        std::string caption;
        std::string spoken;
        double ring;
    };
    const Case cases[] = {
        {lease(false, false, false, 0), "Boost", "Boost all fans for 60 seconds", 0},
        // Seconds on the pill round up, spoken seconds are cut.
        {lease(true, false, false, 59.2), "60 s", "59 seconds remaining, click to take back", 59.2 / 60},
        {lease(true, false, false, 42.3), "43 s", "42 seconds remaining, click to take back", 42.3 / 60},
        {lease(true, true, false, 0, "Held speed"), "Held speed",
         "Held speed until told otherwise, click to take back", 1},
        {lease(true, false, true, 60), "Waking fans\xE2\x80\xA6", "Waking the fans, click to take back", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PillRules::caption(c.state), c.caption);
        EXPECT_EQ(PillRules::spokenLabel(c.state), c.spoken) << c.caption;
        EXPECT_NEAR(PillRules::ringFraction(c.state), c.ring, 1e-9) << c.caption;
    }
    // Only the caption alone without a lease gets the taller padding.
    EXPECT_EQ(PillRules::verticalPadding(false, true), 9);
    EXPECT_EQ(PillRules::verticalPadding(true, true), 5);
    EXPECT_EQ(PillRules::verticalPadding(false, false), 5);
    // "Custom" is never translated.
    test::LanguageGuard german("de");
    EXPECT_EQ(PillRules::presetName(std::nullopt), "Custom");
}

TEST(AverageBarRulesTest, FillWidths) {
    test::CommaLocale comma;
    struct Case {
        double average;
        double min;
        double max;
        double width;
        double fill;
    };
    const Case cases[] = {
        {3700, 1200, 6200, 300, 150}, // halfway
        {1000, 1200, 6200, 300, 20},  // below the minimum: the stub
        {0, 1200, 6200, 300, 20},     //
        {NAN, 1200, 6200, 300, 20},   //
        {9000, 1200, 6200, 300, 300}, // above the axis: full
        {1500, 1200, 1200, 300, 300}, // no axis height: full above the minimum
        {1200, 1200, 1200, 300, 20},  // and a stub at it
        {1000, 1200, 1200, 300, 20},  //
        {6200, 1200, 6200, 12, 20},   // never under the stub, even in a narrow area
        {INFINITY, 1200, 6200, 300, 300},
    };
    for (const Case& c : cases) {
        const double f = AverageBarRules::fraction(c.average, c.min, c.max);
        EXPECT_GE(f, 0);
        EXPECT_LE(f, 1);
        EXPECT_DOUBLE_EQ(AverageBarRules::fillWidth(f, c.width), c.fill) << c.average << " " << c.min;
    }
    test::LanguageGuard english("en");
    EXPECT_EQ(AverageBarRules::speedText(2140.4), "2,140 RPM");
    EXPECT_EQ(AverageBarRules::speedText(NAN), "\xE2\x80\x94 RPM");
}

TEST(PillRowTest, PillsDriveTheModel) {
    test::WindowFixture f;
    SheetModelProbe::tick(*f.model, test::snapshot(60, {2000, 2000})); // turning fans: none to wake
    ReduceMotionOverride still(true);
    PillRow row(*f.model, Theme::dark());
    row.resize(600, row.sizeHint().height());
    row.show();
    BoostPill* boost = row.boostPill();

    // Boost: a click arms a 60-second boost, another takes it back.
    EXPECT_EQ(boost->caption(), "Boost");
    EXPECT_EQ(boost->accessibleName(), "Boost all fans for 60 seconds");
    QTest::mouseClick(boost, Qt::LeftButton, {}, boost->rect().center());
    ASSERT_TRUE(f.model->leaseActive());
    EXPECT_EQ(f.model->lease()->kind, LeaseKind::boost);
    EXPECT_EQ(f.model->lease()->remaining, 60);
    EXPECT_EQ(boost->caption(), "60 s");
    EXPECT_EQ(boost->accessibleName(), "60 seconds remaining, click to take back");
    QTest::mouseClick(boost, Qt::LeftButton, {}, boost->rect().center());
    EXPECT_FALSE(f.model->leaseActive());
    EXPECT_EQ(boost->caption(), "Boost");

    // A held lease reads its label and fills the ring.
    f.model->holdSpeed(3000);
    f.model->armLease(LeaseKind::speed, std::nullopt);
    EXPECT_EQ(boost->caption(), "Held speed");
    EXPECT_EQ(PillRules::ringFraction(boost->state()), 1);
    QTest::mouseClick(boost, Qt::LeftButton, {}, boost->rect().center());
    EXPECT_FALSE(f.model->leaseActive());

    // Preset menu: choosing Cool selects it and its curve; the pill names it and its speed now.
    QAction* cool = menuAction(*row.presetPill(), "Cool");
    ASSERT_NE(cool, nullptr);
    EXPECT_EQ(row.presetPill()->menu()->actions().size(), 4);
    cool->trigger();
    EXPECT_EQ(f.model->preset(), FanPreset::cool);
    EXPECT_EQ(row.presetPill()->name(), "Cool");
    EXPECT_EQ(row.presetPill()->speed().toStdString(),
              formatRPM(f.model->curve().rpm(f.model->displayTemp())));

    // Manual speeds leave no built-in preset: "Custom".
    f.model->setFan(0, 0.5, false);
    EXPECT_EQ(row.presetPill()->name(), "Custom");

    // Auto hands the fans back.
    QTest::mouseClick(row.autoPill(), Qt::LeftButton, {}, row.autoPill()->rect().center());
    EXPECT_EQ(f.model->mode(), SheetModel::Mode::automatic);
}

TEST(PillRowTest, BoostPillWithoutFansDoesNothing) {
    test::WindowFixture f(std::make_shared<test::FakeFanService>(std::vector<FanInfo>{}));
    BoostPill pill(*f.model, Theme::light());
    pill.resize(pill.sizeHint());
    pill.show();
    QTest::mouseClick(&pill, Qt::LeftButton, {}, pill.rect().center());
    EXPECT_FALSE(f.model->leaseActive());
    EXPECT_EQ(pill.caption(), "Boost");
}

TEST(PillRowTest, WakingCrossFadesToTheSpinUpArc) {
    test::WindowFixture f;
    {
        // With reduce motion: no ring, the caption alone, at least 34 points high.
        ReduceMotionOverride still(true);
        BoostPill pill(*f.model, Theme::dark());
        EXPECT_TRUE(pill.ringRect().isEmpty());
        EXPECT_GE(pill.sizeHint().height(), 34);
    }
    ReduceMotionOverride motion(false);
    QWidget window;
    auto* pill = new BoostPill(*f.model, Theme::dark(), &window);
    pill->resize(pill->sizeHint());
    window.show();
    test::WindowFixture::settle();
    EXPECT_EQ(pill->ringRect().size(), QSizeF(26, 26));
    EXPECT_EQ(pill->wakingBlend(), 0);

    f.model->armLease(LeaseKind::boost, 60);
    SpinUp waking;
    waking.expect(0, 0.0, 1000);
    SheetModelProbe::setSpinUp(*f.model, waking);
    emit f.model->spinUpChanged();
    EXPECT_EQ(pill->caption(), "Waking fans\xE2\x80\xA6");
    EXPECT_EQ(PillRules::ringFraction(pill->state()), 0);
    EXPECT_TRUE(pill->timeline().isActive());
    // The spin-up arc fades in with the spring rather than at once.
    EXPECT_LT(pill->wakingBlend(), 0.5);
    // The bound only guards against a spring that never settles.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill->wakingBlend() > 0.99; }, 20000)) << pill->wakingBlend();
    window.hide();
    test::WindowFixture::settle();
    EXPECT_FALSE(pill->timeline().isActive());
}

// Another preset from the menu cross-fades the pill's name and speed in the spring; under reduce motion
// the new ones show at once and nothing is left moving.
TEST(PillRowTest, AnotherPresetCrossFadesInTheSpring) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    QWidget window;
    auto* row = new PillRow(*f.model, Theme::dark(), &window);
    row->resize(600, row->sizeHint().height());
    window.show();
    test::WindowFixture::settle();
    PresetPill* pill = row->presetPill();
    menuAction(*pill, "Silent")->trigger();
    pill->changeSpring().advance(5);
    ASSERT_EQ(pill->change(), 1);

    menuAction(*pill, "Cool")->trigger();
    EXPECT_EQ(pill->name(), "Cool");
    EXPECT_EQ(pill->previousName(), "Silent");
    EXPECT_EQ(pill->change(), 0) << "it starts on the old name";
    pill->changeSpring().advance(0.1);
    EXPECT_GT(pill->change(), 0);
    EXPECT_LT(pill->change(), 1);
    pill->changeSpring().advance(5);
    EXPECT_EQ(pill->change(), 1);
    EXPECT_TRUE(pill->changeSpring().isSettled());

    // The speed alone changing (a new reading) is no change of preset: nothing fades.
    f.model->setCurve(FanCurve({{30, 1000}, {100, 5000}}, f.model->grid()));
    f.model->applyPreset(FanPreset::cool);
    EXPECT_EQ(pill->change(), 1);

    ReduceMotionOverride still(true);
    menuAction(*pill, "Max")->trigger();
    EXPECT_EQ(pill->name(), "Max");
    EXPECT_EQ(pill->change(), 1);
    EXPECT_TRUE(pill->changeSpring().isSettled());
}

TEST(AverageBarTest, TextAtOnceFillWithTheSpring) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    const FanGrid grid = f.model->grid();
    QWidget window;
    auto* bar = new AverageBar(*f.model, Theme::dark(), &window);
    bar->resize(400, bar->sizeHint().height());
    window.resize(400, bar->height());
    window.show();
    test::WindowFixture::settle();

    f.model->setAverageRpm(grid.hardwareMin - 100);
    bar->fill().jumpTo(bar->fill().target());
    EXPECT_DOUBLE_EQ(bar->fillWidth(), AverageBarRules::stub);

    f.model->setAverageRpm(grid.rpmMax);
    EXPECT_EQ(bar->speedText().toStdString(), formatRPM(grid.rpmMax) + " RPM");
    EXPECT_LT(bar->fillWidth(), 400) << "the fill moves with the spring";
    bar->fill().advance(5);
    EXPECT_NEAR(bar->fillWidth(), 400, 0.5);
    // Pixel probe: the fill starts in the gradient's blue and ends in its wheat.
    const QImage image = bar->grab().toImage();
    const QRectF r = bar->barRect();
    EXPECT_TRUE(
        test::near(image.pixelColor(int(r.left() + 12), int(r.center().y())), QColor(0x2E, 0x9B, 0xD6), 12));
    EXPECT_TRUE(
        test::near(image.pixelColor(int(r.right() - 12), int(r.center().y())), QColor(0xE4, 0xB3, 0x63), 12));
}

TEST(PopoverHeaderCardTest, PillsAboveTheBarInA640PointCard) {
    test::WindowFixture f;
    PopoverHeaderCard card(*f.model, Theme::light());
    card.show();
    EXPECT_EQ(card.cardRect().width(), PopoverHeaderCard::cardWidth);
    const QRect pills = card.pills()->geometry();
    const QRect bar = card.averageBar()->geometry();
    EXPECT_EQ(pills.left() - card.cardRect().left(), PopoverHeaderCard::padding);
    EXPECT_EQ(pills.width(), PopoverHeaderCard::cardWidth - 2 * PopoverHeaderCard::padding);
    EXPECT_EQ(bar.top() - pills.bottom() - 1, PopoverHeaderCard::spacing);
    EXPECT_EQ(card.cardRect().bottom() - bar.bottom() - 1, PopoverHeaderCard::padding);
    // The preset pill takes the width the other two leave.
    EXPECT_GT(card.pills()->presetPill()->width(), card.pills()->presetPill()->sizeHint().width());
    EXPECT_EQ(card.pills()->boostPill()->width(), card.pills()->boostPill()->sizeHint().width());
}
