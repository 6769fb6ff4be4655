/*
 * Checks the first-run window around its sensor discovery card, using a fake fan service that
 * lists three sensors. One test follows the window from construction through show, hide and show
 * again in both appearances, looking at its layout, its canvas colour and when the reveal begins.
 * The other switches the language under an open window and expects the card's texts to change
 * while the count reached so far stays. Both need the language set to English first, because they
 * compare literal texts or start from them.
 */
#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/GUI/Kit/DiscoveryPane.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Onboarding/OnboardingWindow.h"
#include "support/LanguageGuard.h"
#include "support/SettingsFixture.h"
#include "tests/Norlo/AppCore/Model/FakeFanService.h"

using namespace norlo;

namespace {

TEST(OnboardingWindowTest, TheDiscoveryCardOnTheCanvasRevealingWhenShown) {
    test::LanguageGuard english("en");
    test::SettingsFixture fixture;
    for (const char* appearance : {"dark", "light"}) {
        // Stored before the settings and the window are made, so both are built with this
        // appearance in place.
        fixture.defaults.setString("norlo.appearance", appearance);
        auto settings = fixture.make();
        auto service = std::make_shared<test::FakeFanService>();
        service->sensorList = {{"CPU die", "TC0D", 61}, {"GPU die", "TG0D", 48}, {"Battery", "TB0T", 31}};
        OnboardingWindow window(service, *settings);
        EXPECT_EQ(window.windowTitle(), "Norlo");
        EXPECT_FALSE(window.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(window.discovery().isRunning()) << "nothing is revealed before the window shows";

        window.show();
        // The reveal may still be running or already have found all three when show() returns;
        // either proves that showing started it.
        EXPECT_TRUE(window.discovery().isRunning() || window.discovery().found() == 3);
        ASSERT_NE(window.pane(), nullptr);
        EXPECT_EQ(window.pane()->mapTo(&window, QPoint(0, 0)),
                  QPoint(OnboardingWindow::padding, OnboardingWindow::padding));
        EXPECT_EQ(window.size(), window.pane()->size() + QSize(2, 2) * OnboardingWindow::padding);

        const QImage shot = window.grab().toImage();
        // Pixel (3, 3) lies in the margin outside the pane, so it shows the bare canvas.
        EXPECT_EQ(shot.pixelColor(3, 3).rgb(), Theme::current(*settings).canvas.rgb()) << appearance;
        window.hide();
        window.show(); // showing again keeps the reveal where it is
        // A second show that listed the sensors again would give six.
        EXPECT_EQ(window.discovery().sensors().size(), 3u);
    }
}

// A language chosen while the window is open (from the settings screen beside it) turns its card into
// that language at once; the reveal carries on where it was.
TEST(OnboardingWindowTest, TheCardFollowsALanguageChosenWhileItIsOpen) {
    test::LanguageGuard english("en");
    test::SettingsFixture fixture;
    auto settings = fixture.make();
    auto service = std::make_shared<test::FakeFanService>();
    service->sensorList = {{"CPU die", "TC0D", 61}, {"GPU die", "TG0D", 48}, {"Battery", "TB0T", 31}};
    OnboardingWindow window(service, *settings);
    window.show();
    ASSERT_NE(window.pane(), nullptr);
    EXPECT_EQ(window.pane()->discoverButton()->text(), "Discover again");
    const QString countBefore = window.pane()->countText();
    EXPECT_TRUE(countBefore.endsWith("of 3 sensors")) << countBefore.toStdString();

    settings->setLanguage(std::string("de"));
    // No event loop runs here, so whatever the change posted is delivered by hand before the card
    // is read.
    QCoreApplication::sendPostedEvents();
    // The pane is asked for afresh, as the window may have replaced it.
    ASSERT_NE(window.pane(), nullptr);
    EXPECT_EQ(window.pane()->discoverButton()->text(), "Erneut entdecken");
    EXPECT_TRUE(window.pane()->countText().endsWith("von 3 Sensoren"))
        << window.pane()->countText().toStdString();
    // The first word is the number found: "2 of 3 sensors" and "2 von 3 Sensoren" both give "2".
    EXPECT_EQ(window.pane()->countText().section(' ', 0, 0), countBefore.section(' ', 0, 0))
        << "the reveal starts over";
    EXPECT_EQ(window.size(), window.pane()->size() + QSize(2, 2) * OnboardingWindow::padding);
    EXPECT_EQ(window.windowTitle(), "Norlo");
}

} // namespace
