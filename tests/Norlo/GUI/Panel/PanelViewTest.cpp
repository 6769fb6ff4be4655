#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/GUI/Kit/BoostButton.h"
#include "Norlo/GUI/Kit/ControlStatusBand.h"
#include "Norlo/GUI/Kit/EnableControlSheet.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Panel/NotchBand.h"
#include "Norlo/GUI/Panel/NotchMorph.h"
#include "Norlo/GUI/Panel/NotchPanelView.h"
#include "Norlo/GUI/Panel/PanelBody.h"
#include "Norlo/GUI/Panel/PanelCard.h"
#include "Norlo/GUI/Panel/PanelState.h"
#include "Norlo/GUI/Panel/PanelStatusSlot.h"
#include "Norlo/GUI/Panel/RevertBanner.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/ScreenFactory.h"
#include "NorloCore/SaturatingInt.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include <QApplication>

using namespace norlo;

namespace {

QString hex(const QColor& c) {
    return c.name();
}

} // namespace

TEST(PanelViewTest, HiddenOffsetBeforeAndAfterMeasurement) {
    EXPECT_EQ(NotchPanelView::slideOffset(false, std::nullopt), -644);
    EXPECT_EQ(NotchPanelView::slideOffset(false, 300.0), -304);
    EXPECT_EQ(NotchPanelView::slideOffset(true, 300.0), 0);

    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    test::ModelHarness h;
    auto model = h.make();
    PanelState state;
    NotchPanelView view(*model, state, h.settings.get(), PanelFrames::NotchMetrics{28, 0, false}, {});
    ASSERT_TRUE(view.cardHeight());
    EXPECT_EQ(view.currentOffset(), -(*view.cardHeight() + 4));
    state.setRevealed(true, true); // reduce motion: at once
    EXPECT_EQ(view.currentOffset(), 0);
    EXPECT_EQ(view.card()->width(), 352);
    EXPECT_EQ(view.card()->body()->width(), 352);
}

TEST(PanelViewTest, Headline) {
    test::LanguageGuard english("en");
    {
        test::ModelHarness none(std::make_shared<test::FakeFanService>(std::vector<FanInfo>{}));
        auto model = none.make();
        model->setMode(SheetModel::Mode::constant);
        EXPECT_EQ(NotchPanelView::panelHeadline(*model), "Monitoring only");
    }
    test::ModelHarness h;
    auto model = h.make();
    model->returnToAuto();
    EXPECT_EQ(NotchPanelView::panelHeadline(*model), "The system in control");
    model->setFan(0, 0.5, false); // held speed, no configuration
    EXPECT_EQ(NotchPanelView::panelHeadline(*model), "Holding a set speed");
    model->applyPreset(FanPreset::cool);
    model->setMode(SheetModel::Mode::constant);
    EXPECT_EQ(NotchPanelView::panelHeadline(*model), "Cool \u00B7 held speed");
    model->setPreset(std::nullopt);
    model->setMode(SheetModel::Mode::sensor);
    const std::string detail = model->activeRuleSummary().value_or("curve");
    EXPECT_EQ(NotchPanelView::panelHeadline(*model),
              model->configurationName().value_or("Custom") + " \u00B7 " + detail);
}

TEST(PanelViewTest, MorphMeasuresAndColours) {
    // The strip: black at rest, clamped past the ends of the spring.
    EXPECT_EQ(hex(NotchMorph::bandColor(0, true)), "#000000");
    EXPECT_EQ(hex(NotchMorph::bandColor(1, true)), "#141c22");
    EXPECT_EQ(hex(NotchMorph::bandColor(1.08, true)), "#141c22");
    EXPECT_EQ(hex(NotchMorph::bandColor(1.08, false)), "#ffffff");
    EXPECT_EQ(hex(NotchMorph::bandColor(-0.05, false)), hex(NotchMorph::mixHex(0, 0xFFFFFF, 0.0025)));
    EXPECT_EQ(hex(NotchMorph::bandColor(0.5, false)), hex(NotchMorph::mixHex(0, 0xFFFFFF, 0.25)));
    // An empty band is transparent at rest and fades in over the first half.
    struct Case {
        double p;
        bool empty;
        double opacity;
    };
    for (const Case& c :
         std::initializer_list<Case>{{0, true, 0}, {0.25, true, 0.5}, {0.5, true, 1}, {0, false, 1}}) {
        EXPECT_DOUBLE_EQ(NotchMorph::stripOpacity(c.p, c.empty), c.opacity) << c.p;
    }
    EXPECT_EQ(NotchMorph::surfaceWidth(std::nullopt, 460, 0.5), std::nullopt);
    EXPECT_EQ(NotchMorph::surfaceWidth(300.0, 460, 0), 300);
    EXPECT_EQ(NotchMorph::surfaceWidth(300.0, 460, 1), 460);
    EXPECT_EQ(NotchMorph::surfaceWidth(300.0, 460, -0.1), 300); // never narrower than the band
    EXPECT_EQ(NotchMorph::bottomRadius(0), 10);
    EXPECT_EQ(NotchMorph::bottomRadius(1), 24);
    EXPECT_EQ(NotchMorph::contentHeight(std::nullopt, 1), 320);
    EXPECT_FALSE(NotchMorph::takesMeasurement(300.0, 300.9));
    EXPECT_TRUE(NotchMorph::takesMeasurement(300.0, 302));
    EXPECT_FALSE(NotchMorph::takesMeasurement(std::nullopt, 0));
    EXPECT_TRUE(NotchMorph::bandDrawsDark(0.5, false));
    EXPECT_FALSE(NotchMorph::bandDrawsDark(0.51, false));
    // Inks: light greys on the band, the card's text colour open.
    EXPECT_EQ(hex(NotchMorph::mainInk(0, false)), "#e9eef1");
    EXPECT_EQ(hex(NotchMorph::mainInk(1, false)), "#121c24");
    EXPECT_EQ(hex(NotchMorph::fanLetterInk(1, true)), "#8a9ba6");
    EXPECT_EQ(hex(NotchMorph::fanSpeedInk(0, true)), "#b9c2cc");
}

TEST(PanelViewTest, AccessibilityLabelAndShoulderFans) {
    test::LanguageGuard english("en");
    EXPECT_EQ(NotchMorph::accessibilityLabel(62.9), "Norlo, 62 degrees. Opens the panel.");
    EXPECT_EQ(NotchMorph::accessibilityLabel(NAN), "Norlo, \u2014 degrees. Opens the panel.");
    EXPECT_EQ(NotchMorph::accessibilityLabel(1e300), "Norlo, 2147483647 degrees. Opens the panel.");

    test::ModelHarness h(std::make_shared<test::FakeFanService>(std::vector<FanInfo>{test::twoFans()[0]}));
    auto model = h.make();
    SheetModelProbe::setFanDisplay(*model, {2400});
    EXPECT_EQ(ShoulderFan::of(*model, 0).letter, "L");
    EXPECT_EQ(ShoulderFan::of(*model, 0).speed, "2,400");
    // One fan with fan1 assigned: "R" and a dash, the index being beyond the speeds.
    EXPECT_EQ(ShoulderFan::of(*model, 1).letter, "R");
    EXPECT_EQ(ShoulderFan::of(*model, 1).speed, "\u2014");
}

TEST(PanelViewTest, BandIsSymmetricAboutTheNotch) {
    test::ModelHarness h;
    auto model = h.make();
    AppSettings& s = *h.settings;
    NotchLayout::Shoulders oneSided{{NotchStat::temperature}, {}};
    const double side = NotchBand::shoulderWidth(oneSided.left, *model, s);
    EXPECT_GT(side, 24);
    EXPECT_EQ(NotchBand::shoulderWidth({}, *model, s), 0); // an empty side has no padding
    EXPECT_DOUBLE_EQ(NotchBand::bandWidth(oneSided, 200, *model, s), 2 * side + 200);
    EXPECT_TRUE(NotchBand::isEmpty({}));
}

TEST(PanelViewTest, WrapModeTapsAndBanner) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    test::ModelHarness h;
    auto model = h.make();
    PanelState state;
    int taps = 0, dismisses = 0;
    NotchPanelView::Callbacks callbacks;
    callbacks.onTapBand = [&] { ++taps; };
    callbacks.onDismiss = [&] { ++dismisses; };
    NotchPanelView view(*model, state, h.settings.get(), PanelFrames::NotchMetrics{32, 200, true}, callbacks);
    ASSERT_TRUE(view.bandRestWidth());
    EXPECT_EQ(view.bandFittingSize(), QSize(int(std::ceil(*view.bandRestWidth())), 32));
    EXPECT_EQ(view.wrapBody(), nullptr); // not built before the morph starts
    const QPoint onBand = view.bandRect().center().toPoint();
    QTest::mouseClick(&view, Qt::LeftButton, {}, onBand);
    EXPECT_EQ(taps, 1);
    state.setRevealed(true, false);
    ASSERT_NE(view.wrapBody(), nullptr);
    EXPECT_EQ(view.wrapBody()->width(), 460);
    QTest::mouseClick(&view, Qt::LeftButton, {}, onBand);
    EXPECT_EQ(dismisses, 1);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 600)); // the layer outside the card
    EXPECT_EQ(dismisses, 2);

    model->simulateCritical();
    ASSERT_NE(view.wrapBanner()->banner(), nullptr);
    EXPECT_EQ(view.wrapBanner()->banner()->width(), 428);
    EXPECT_EQ(view.wrapBanner()->banner()->y(), 32 + 8);
    // Closing the panel takes the banner away even while the model still shows it.
    state.setRevealed(false, false);
    EXPECT_EQ(view.wrapBanner()->banner(), nullptr);
    EXPECT_TRUE(model->revertBannerVisible());
}

TEST(PanelViewTest, RevertBannerInTheCardSlidesAndFades) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    PanelState state;
    NotchPanelView view(*model, state, h.settings.get(), PanelFrames::NotchMetrics{28, 0, false}, {});
    view.show();
    RevertBannerHost* host = view.card()->bannerHost();
    {
        ReduceMotionOverride still(true);
        model->simulateCritical();
    }
    ASSERT_NE(host->banner(), nullptr);
    // As wide as the card less 16 on each side (320), centred, 8 below the card's top.
    const int cardWidth = view.card()->width();
    EXPECT_EQ(host->banner()->width(), cardWidth - 2 * 16);
    EXPECT_EQ(host->banner()->width(), 320);
    EXPECT_EQ(host->banner()->mapTo(view.card(), QPoint(0, 0)), QPoint(16, 8));
    ReduceMotionOverride moving(false);
    model->setRevertBannerVisible(false);
    ASSERT_NE(host->banner(), nullptr); // leaving
    // The bounds only guard against an animation that never ends.
    QTRY_VERIFY_WITH_TIMEOUT(host->banner() == nullptr || host->banner()->y() < 8 - 10, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(host->banner() == nullptr, 20000);
}

// The model rewrites the banner's sentence as the revert ages ("… disabled now." becomes "… 7 seconds
// ago."): each host gives the banner the height of its new sentence, so no line is cut at its bottom edge.
// The main window's banner is wide: there a long preset name makes the sentence gain a line.
TEST(PanelViewTest, TheBannerTakesTheHeightOfEachNewSentence) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    for (const bool panel : {true, false}) {
        SCOPED_TRACE(panel ? "panel" : "window");
        test::ModelHarness h;
        auto model = h.make();
        PanelState state;
        std::unique_ptr<QWidget> host;
        if (panel) {
            host = std::make_unique<NotchPanelView>(*model, state, h.settings.get(),
                                                    PanelFrames::NotchMetrics{28, 0, false},
                                                    NotchPanelView::Callbacks{});
        } else {
            host = std::make_unique<AppWindowView>(*model, *h.settings);
            host->resize(1200, 820);
        }
        host->show();
        model->setFan(0, 0.5, false);
        model->simulateCritical();
        QCoreApplication::sendPostedEvents();
        auto banners = host->findChildren<RevertBanner*>();
        ASSERT_EQ(banners.size(), 1);
        RevertBanner* banner = banners.front();
        const int first = banner->height();
        EXPECT_EQ(first, banner->heightForWidth(banner->width()));
        if (!panel) {
            model->setRevertedConfigName(
                "Late-night rendering with the lid closed, the fans kept quiet and the "
                "charger unplugged");
        }
        for (int second = 1; second <= 60 && banner->heightForWidth(banner->width()) == first; ++second) {
            h.clock.advance(1);
            SheetModelProbe::tick(*model, test::snapshot(70, {2000, 2100}));
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width()))
                << banner->sentence().toStdString();
        }
        ASSERT_GT(banner->heightForWidth(banner->width()), first) << "no sentence needed another line";
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width()))
            << banner->sentence().toStdString();
    }
}

TEST(PanelViewTest, RevertBannerActions) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    // No reverted mode: Re-enable does nothing and the banner stays.
    model->setRevertBannerVisible(true);
    RevertBanner::reEnable(*model);
    EXPECT_TRUE(model->revertBannerVisible());

    model->setFan(0, 0.5, false);
    model->simulateCritical();
    ASSERT_EQ(model->revertedMode(), SheetModel::Mode::constant);
    EXPECT_EQ(model->mode(), SheetModel::Mode::automatic);
    // Re-enable: the mode first, then the banner away, then the fans commanded.
    std::vector<std::string> order;
    auto modeWatch =
        QObject::connect(model.get(), &SheetModel::modeChanged, [&] { order.push_back("mode"); });
    auto bannerWatch = QObject::connect(model.get(), &SheetModel::revertBannerVisibleChanged, [&] {
        order.push_back("banner");
        EXPECT_TRUE(h.service->calls().empty());
    });
    h.service->clearRecord();
    RevertBanner::reEnable(*model);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "mode");
    EXPECT_EQ(order[1], "banner");
    EXPECT_FALSE(h.service->calls().empty());
    QObject::disconnect(modeWatch);
    QObject::disconnect(bannerWatch);

    // Dismiss never touches the fans.
    model->simulateCritical();
    h.service->clearRecord();
    RevertBanner::dismiss(*model);
    EXPECT_FALSE(model->revertBannerVisible());
    EXPECT_TRUE(h.service->calls().empty());
}

TEST(PanelViewTest, OnlyTheFirstTemperatureIsMonospaced) {
    using R = std::optional<std::pair<int, int>>;
    EXPECT_EQ(RevertBanner::temperatureRange("CPU reached 95°C. Then 95°C.", "95°C"), (R{{12, 4}}));
    EXPECT_EQ(RevertBanner::temperatureRange("CPU erreichte 95 °C.", "95°C"), R{});
    EXPECT_EQ(RevertBanner::temperatureRange("anything", ""), R{});
}

TEST(PanelViewTest, FooterDismissesBeforeAskingForSettings) {
    test::LanguageGuard english("en");
    for (bool fans : {true, false}) {
        test::ModelHarness h(
            std::make_shared<test::FakeFanService>(fans ? test::twoFans() : std::vector<FanInfo>{}));
        auto model = h.make();
        std::vector<std::string> order;
        PanelFooter footer(
            *model, Theme::dark(), [&] { order.push_back("open"); }, [&] { order.push_back("dismiss"); },
            [&] { order.push_back("settings"); });
        footer.resize(320, 40);
        footer.show();
        for (int i = 0; i < 2; ++i) {
            footer.settingsButton()->click();
        }
        EXPECT_EQ(order, (std::vector<std::string>{"dismiss", "settings", "dismiss", "settings"}));
        footer.openButton()->click();
        EXPECT_EQ(order.back(), "open");
        auto* label = qobject_cast<QLabel*>(footer.trailing());
        EXPECT_EQ(label != nullptr && label->text() == "Monitoring only" && label->isVisibleTo(&footer),
                  !fans);
        EXPECT_EQ(qobject_cast<BoostButton*>(footer.trailing()) != nullptr, fans);
    }
}

TEST(PanelViewTest, FooterBoostSitsAtTheTrailingEdgeAndDrivesTheModel) {
    test::LanguageGuard english("en");
    test::ModelHarness h(std::make_shared<test::FakeFanService>(test::twoFans()));
    auto model = h.make();
    SheetModelProbe::tick(*model, test::snapshot(60, {2000, 2000})); // turning fans: nothing to wake
    PanelFooter footer(*model, Theme::dark(), {}, {}, {});
    footer.resize(320, footer.sizeHint().height());
    footer.show();
    auto* boost = qobject_cast<BoostButton*>(footer.trailing());
    ASSERT_NE(boost, nullptr);
    EXPECT_TRUE(boost->isVisibleTo(&footer));
    EXPECT_EQ(boost->geometry().right(), footer.width() - 1);
    EXPECT_GT(boost->geometry().left(), footer.settingsButton()->geometry().right());

    QTest::mouseClick(boost, Qt::LeftButton, {}, boost->rect().center());
    ASSERT_TRUE(model->leaseActive());
    EXPECT_EQ(model->lease()->kind, LeaseKind::boost);
    QTest::mouseClick(boost, Qt::LeftButton, {}, boost->rect().center());
    EXPECT_FALSE(model->leaseActive());
}

TEST(PanelViewTest, TheMainWindowGetsTheSameBanner) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    model->simulateCritical();
    ScreenEnvironment environment;
    ScreenContext context{*model, *h.settings, environment};
    std::unique_ptr<QWidget> banner(makeRevertBanner(context, nullptr));
    auto* revert = qobject_cast<RevertBanner*>(banner.get());
    ASSERT_NE(revert, nullptr);
    EXPECT_EQ(revert->width(), 720);
    EXPECT_EQ(revert->sentence(), QString::fromStdString(model->revertBannerText()));
    revert->dismissButton()->click();
    EXPECT_FALSE(model->revertBannerVisible());
}

TEST(PanelViewTest, ControlStatusBandJoinsTheCardWhileControlIsUnavailable) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    model->setControlAvailability(ControlAvailability::available);
    PanelState state;
    NotchPanelView view(*model, state, h.settings.get(), PanelFrames::NotchMetrics{28, 0, false}, {});
    view.show();
    PanelStatusSlot* slot = view.card()->statusSlot();
    const double closedHeight = *view.cardHeight();
    EXPECT_EQ(slot->height(), 0);
    EXPECT_FALSE(slot->band()->isVisibleTo(slot));

    // Unavailable: the band is added under the body; the closed card stays wholly above the window.
    model->setControlAvailability(ControlAvailability::needsHelper);
    const int bandHeight = slot->band()->height();
    // The long sentence takes more than one line in the narrow card rather than being cut.
    EXPECT_GT(bandHeight, slot->band()->sizeHint().height());
    EXPECT_EQ(slot->height(), bandHeight);
    EXPECT_EQ(slot->y(), view.card()->body()->geometry().bottom() + 1);
    EXPECT_DOUBLE_EQ(*view.cardHeight(), closedHeight + bandHeight);
    EXPECT_DOUBLE_EQ(view.currentOffset(), -(*view.cardHeight() + NotchPanelView::dropdownGap));
    EXPECT_EQ(slot->band()->text().action, "Set up\u2026");
    // Its corners are cut to the card, so the card's border stays visible over the band.
    EXPECT_FALSE(slot->mask().contains(QPoint(0, slot->height() - 1)));
    EXPECT_FALSE(slot->mask().contains(QPoint(slot->width() / 2, slot->height() - 1)));
    EXPECT_TRUE(slot->mask().contains(QPoint(slot->width() / 2, slot->height() / 2)));

    // In the panel its button asks for the window's settings once per press and opens no sheet.
    int asked = 0;
    QObject::connect(&AppEvents::shared(), &AppEvents::norloShowSettings, &view, [&] { ++asked; });
    slot->band()->actionButton()->click();
    slot->band()->actionButton()->click();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(slot->band()->isExplaining());

    // Coming back eases the card over 0.2 s.
    {
        ReduceMotionOverride moving(false);
        model->setControlAvailability(ControlAvailability::available);
        slot->motion().advance(0.1);
        EXPECT_GT(slot->height(), 0);
        EXPECT_LT(slot->height(), bandHeight);
        slot->motion().advance(0.15);
    }
    EXPECT_EQ(slot->height(), 0);
    EXPECT_DOUBLE_EQ(*view.cardHeight(), closedHeight);

    // In the card grown out of the notch the band sits under the body and counts in its height.
    PanelState open;
    open.setRevealed(true, false);
    model->setControlAvailability(ControlAvailability::helperSilent);
    NotchPanelView wrap(*model, open, h.settings.get(), PanelFrames::NotchMetrics{32, 200, true}, {});
    ASSERT_NE(wrap.wrapStatus(), nullptr);
    EXPECT_EQ(wrap.wrapStatus()->band()->text().action, "Reinstall\u2026");
    EXPECT_EQ(wrap.wrapStatus()->y(), wrap.wrapBody()->height());
    EXPECT_DOUBLE_EQ(*wrap.panelBodyHeight(), wrap.wrapBody()->height() + wrap.wrapStatus()->height());
}

TEST(PanelViewTest, GrowingContentSpringsToANewMeasuredHeight) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    PanelState state;
    state.setRevealed(true, false);
    NotchPanelView view(*model, state, h.settings.get(), PanelFrames::NotchMetrics{32, 200, true}, {});
    view.show();
    ASSERT_TRUE(view.panelBodyHeight());
    const double before = *view.panelBodyHeight();
    EXPECT_DOUBLE_EQ(view.shownBodyHeight().value_or(-1), before); // the first measurement as it is

    ReduceMotionOverride moving(false);
    view.setPanelTab(PanelTab::overview);
    ASSERT_TRUE(view.panelBodyHeight());
    const double after = *view.panelBodyHeight();
    ASSERT_GT(std::abs(after - before), 1) << "the tabs should differ in height for this check";
    EXPECT_DOUBLE_EQ(view.shownBodyHeight().value_or(-1), before);
    view.bodyHeightMotion()->advance(0.1);
    const double midway = view.shownBodyHeight().value_or(-1);
    EXPECT_GT(std::abs(midway - before), 1);
    EXPECT_GT(std::abs(after - midway), 1);
    EXPECT_EQ(view.wrapBody()->parentWidget()->height(), saturatingInt(midway, Rounding::toNearest));
    for (int frame = 0; frame < 200; ++frame) {
        view.bodyHeightMotion()->advance(0.016);
    }
    EXPECT_NEAR(view.shownBodyHeight().value_or(-1), after, 0.5);
}

namespace {

// A panel body on the fans tab of a machine with two fans, shown in a window that is active.
struct ActivePanel {
    test::ModelHarness h{std::make_shared<test::FakeFanService>(test::twoFans())};
    std::unique_ptr<SheetModel> model = h.make();
    PanelBody body{*model, *h.settings, Theme::dark(), false, PanelTab::fans, [] {}, [] {}, [] {}};
    ActivePanel() {
        body.show();
        QApplication::setActiveWindow(&body);
    }
};

} // namespace

// The keyboard's ring shows only where the keyboard put the focus, never two tabs look chosen, and
// Tab follows what is seen: the tabs, the chosen tab's own controls, then the footer.
TEST(PanelViewTest, TabRingsAndTabOrderFollowTheKeyboard) {
    test::LanguageGuard english("en");
    ActivePanel panel;
    PanelBody& body = panel.body;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&body));
    PanelTabButton* fans = body.tabRow()->button(PanelTab::fans);
    PanelTabButton* sensors = body.tabRow()->button(PanelTab::sensors);
    const QColor accent = Theme::dark().accent;
    // The Kit's ring: an accent line 1.5 wide centred a point inside the edge.
    const auto ringed = [&](PanelTabButton* tab) {
        const QImage image = tab->grab().toImage();
        const QColor top = image.pixelColor(tab->width() / 2, 1);
        return std::abs(top.red() - accent.red()) + std::abs(top.green() - accent.green()) +
                   std::abs(top.blue() - accent.blue()) <
               60;
    };
    // The window's own focus on opening puts no ring on "Fans".
    fans->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(ringed(fans));
    // A click chooses "Sensors": no ring anywhere, only one tab drawn as chosen.
    QTest::mouseClick(sensors, Qt::LeftButton);
    EXPECT_EQ(body.tab(), PanelTab::sensors);
    EXPECT_FALSE(ringed(fans));
    EXPECT_FALSE(ringed(sensors));
    // The keyboard brings the ring. Only the chosen tab is a Tab stop of the row (arrows move within
    // it): Tab leaves it for the footer, as "Sensors" has no controls of its own; Shift+Tab comes
    // back and rings it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::keyClick(sensors, Qt::Key_Tab);
    ASSERT_TRUE(body.footer()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_TRUE(sensors->hasFocus());
    EXPECT_TRUE(ringed(sensors));
    EXPECT_FALSE(ringed(fans));
    // A click on the ringed tab keeps its focus but takes the keyboard's ring away.
    QTest::mouseClick(sensors, Qt::LeftButton);
    EXPECT_TRUE(sensors->hasFocus());
    EXPECT_FALSE(ringed(sensors));

    // On a tab with controls, Tab goes from the tab row into them, and from the last of them on to
    // the footer.
    QTest::mouseClick(fans, Qt::LeftButton);
    ASSERT_EQ(body.tab(), PanelTab::fans);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(fans->hasFocus());
    QTest::keyClick(fans, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(body.content()->isAncestorOf(next)) << "the tab's controls come before the footer";
    QWidget* lastControl = nullptr;
    for (QWidget* w = body.content()->nextInFocusChain(); body.content()->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(&body)) {
            lastControl = w;
        }
    }
    ASSERT_NE(lastControl, nullptr);
    lastControl->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lastControl, Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(body.footer()->isAncestorOf(after)) << "the footer follows the tab's last control";
}

// Every control Tab reaches on the fans tab and in the footer shows the keyboard's ring: it looks different
// with the keyboard on it than without.
TEST(PanelViewTest, EveryTabStopShowsTheRing) {
    test::LanguageGuard english("en");
    ActivePanel panel;
    PanelBody& body = panel.body;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&body));
    PanelTabButton* fans = body.tabRow()->button(PanelTab::fans);
    fans->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops;
    for (QWidget* w = fans; stops.empty() || w != fans; w = QApplication::focusWidget()) {
        ASSERT_NE(w, nullptr);
        ASSERT_LT(stops.size(), 40U) << "Tab comes round to the first tab";
        stops.push_back(w);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    ASSERT_GE(stops.size(), 10U) << "tab, preset chips, fan bars, link chip, footer";
    // What the body shows of a control and round it: a footer text button's ring lies a little outside it.
    const auto seen = [&](QWidget* w) {
        return body.grab(QRect(w->mapTo(&body, QPoint(0, 0)), w->size()).adjusted(-8, -8, 8, 8)).toImage();
    };
    for (std::size_t i = 0; i < stops.size(); ++i) {
        QWidget* w = stops[i];
        w->setFocus(Qt::TabFocusReason);
        const QImage focused = seen(w);
        stops[(i + 1) % stops.size()]->setFocus(Qt::TabFocusReason);
        const QImage plain = seen(w);
        EXPECT_NE(focused, plain) << i << " " << w->metaObject()->className() << " "
                                  << w->accessibleName().toStdString();
    }
}

// On every tab, every control Tab reaches has a name a screen reader says.
TEST(PanelViewTest, EveryTabStopOfEveryTabHasAName) {
    test::LanguageGuard english("en");
    ActivePanel panel;
    PanelBody& body = panel.body;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&body));
    for (const PanelTab tab : allPanelTabs) {
        SCOPED_TRACE(std::string(toString(tab)));
        PanelTabButton* first = body.tabRow()->button(tab);
        first->click();
        QCoreApplication::processEvents();
        first->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> seen;
        for (QWidget* w = first; std::find(seen.begin(), seen.end(), w) == seen.end();
             w = QApplication::focusWidget()) {
            ASSERT_NE(w, nullptr);
            ASSERT_LT(seen.size(), 40U) << "Tab comes round";
            seen.push_back(w);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(face, nullptr);
            EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty())
                << w->metaObject()->className() << " has no name";
            QTest::keyClick(w, Qt::Key_Tab);
        }
    }
}
