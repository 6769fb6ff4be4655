/*
 * Checks a PanelBody placed in a plain window, without the controller. One test changes the tab
 * and steps the height's spring by hand, so the result does not depend on real time. The other
 * grabs what the widgets draw and compares single pixels, to tell focus by key from focus set any
 * other way.
 */
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SpringChange.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Panel/PanelBody.h"
#include "Norlo/GUI/Panel/RevertBanner.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;

TEST(PanelBodyTest, ATabChangesTheBodyHeightInTheSpring) {
    ReduceMotionOverride motion(false);
    test::LanguageGuard english{"en"};
    test::ModelHarness h;
    auto model = h.make();
    QWidget window;
    auto* body = new PanelBody(*model, *h.settings, Theme::dark(), false, PanelTab::fans, {}, {}, {}, &window);
    window.resize(400, 900);
    window.show();
    body->adjustSize();
    QApplication::processEvents();
    const int fans = body->height();

    body->setTab(PanelTab::overview);
    HeightSpring* spring = HeightSpring::of(body);
    ASSERT_TRUE(spring->isMoving());
    // The spring works through the maximum height: holding it at the old value keeps the body from
    // jumping to the new tab's size.
    EXPECT_EQ(body->maximumHeight(), fans) << "held at the old tab's height";
    QApplication::processEvents(); // the new content measured
    const double overview = spring->spring().target();
    // If both tabs were equally high, the checks below would prove nothing about movement.
    EXPECT_NE(overview, fans);
    spring->spring().advance(0.15);
    const int mid = body->maximumHeight();
    EXPECT_GT(std::abs(mid - fans), 0);
    // Partway there the height has left the start without passing the target. From 300 to 400, for
    // example, it may be 1 to 100 away from 300; the extra 1 allows for rounding to whole pixels.
    EXPECT_LT(std::abs(mid - fans), std::abs(overview - fans) + 1);
    // At most 200 frames of a sixtieth, about 3.3 seconds of spring time, so a spring that never
    // settles fails the check below instead of hanging the test.
    for (int i = 0; i < 200 && spring->isMoving(); ++i) {
        spring->spring().advance(1.0 / 60);
    }
    EXPECT_FALSE(spring->isMoving());
    // The limit is lifted at the end; left in place, it would stop the body from growing with
    // later content.
    EXPECT_EQ(body->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(body->tab(), PanelTab::overview);
}

namespace {

// How far a colour is from another, summed over the channels.
int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

// The footer's text buttons, the tabs and the revert banner's buttons wear the Kit's ring for the
// keyboard only: a line of the accent along the left edge of the ringed shape, and nothing new for focus
// from elsewhere.
TEST(PanelBodyTest, KeyboardFocusShowsTheKitsRing) {
    test::LanguageGuard english{"en"};
    test::ModelHarness h;
    auto model = h.make();
    const Theme& theme = Theme::dark();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* body = new PanelBody(*model, *h.settings, theme, false, PanelTab::fans, {}, {}, {});
    auto* banner = new RevertBanner(*model, true, 320, &theme, h.settings.get());
    column->addWidget(body);
    column->addWidget(banner);
    window.resize(420, 1000);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Probe {
        std::string what;
        QWidget* control;
        QWidget* holder; // what draws the ring
        QPoint at;       // on the ring, in the holder's coordinates
    };
    std::vector<Probe> probes;
    for (PlainTextButton* b : {body->footer()->openButton(), body->footer()->settingsButton()}) {
        // The body draws the ring of the footer's buttons, so the point is taken in the body's
        // coordinates, one pixel inside the ring's left edge.
        const QRectF ring = b->ringRect(body);
        probes.push_back(
            {b->text().toStdString(), b, body, QPoint(int(ring.left()) + 1, int(ring.center().y()))});
    }
    for (PanelTab tab : {PanelTab::fans, PanelTab::sensors}) {
        QWidget* b = body->tabRow()->button(tab);
        probes.push_back({b->accessibleName().toStdString(), b, b, QPoint(1, b->height() / 2)});
    }
    for (QAbstractButton* b : banner->findChildren<QAbstractButton*>()) {
        probes.push_back({b->text().toStdString(), b, b, QPoint(1, b->height() / 2)});
    }
    // Two footer buttons, two tabs and two banner buttons; a button not found would otherwise just
    // go unchecked.
    ASSERT_EQ(probes.size(), 6U);
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        window.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const QColor plain = p.holder->grab().toImage().pixelColor(p.at);
        p.control->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(p.holder->grab().toImage().pixelColor(p.at), plain) << "a ring without the keyboard";
        // The focus has to leave first: setting it on a widget that already has it brings no focus
        // event, and the new reason would be lost.
        window.setFocus(Qt::OtherFocusReason);
        p.control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(hasKeyboardFocus(p.control));
        const QColor ringed = p.holder->grab().toImage().pixelColor(p.at);
        // The pixel must come clearly nearer to the accent, not just change: with a plain distance
        // of 300, the ringed one has to be below 240.
        EXPECT_LT(distance(ringed, theme.accent) + 60, distance(plain, theme.accent))
            << "no accent line where the ring goes";
    }
}
