// The safety revert seen from the main window: the simulated machine runs on real timers, its CPU is
// driven past the cutoff, and the notice must appear in the window with working buttons.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Panel/RevertBanner.h"
#include "Norlo/GUI/Window/MainWindow.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/HeatedSimulation.h"

using namespace norlo;
using Mode = SheetModel::Mode;

namespace {

// Every wait below is for a condition; this bound only turns a hang into a failure.
constexpr double hangGuardSeconds = 60;

// Runs the event loop until the model has applied `polls` more readings of the machine.
bool pollsPass(const SheetModel& model, int polls) {
    const std::int64_t until = model.pollCounter() + polls;
    return test::runUntil([&] { return model.pollCounter() >= until; }, hangGuardSeconds);
}

// The banner the window shows now, if any. Widgets the window let go of are deleted first, as its event
// loop would (processEvents outside a running loop leaves them).
RevertBanner* shownBanner(const QWidget& window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (RevertBanner* banner : window.findChildren<RevertBanner*>()) {
        if (banner->isVisible()) {
            return banner;
        }
    }
    return nullptr;
}

std::size_t targetsSince(const test::HeatedSimulation& machine, std::size_t from) {
    const auto calls = machine.calls();
    std::size_t count = 0;
    for (std::size_t i = from; i < calls.size(); ++i) {
        count += calls[i].kind == test::FanCall::Kind::setTarget ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(SafetyRevertWindowTest, ThePastCutoffNoticeAppearsInTheWindowAndItsButtonsWork) {
    test::LanguageGuard english("en");
    test::HeatedModel heated(Mode::constant);
    SheetModel& model = *heated.model;
    auto& machine = heated.machine;
    ASSERT_EQ(model.appliedMode(), Mode::constant);

    MainWindow window(model, *heated.harness.settings);
    window.show();
    ASSERT_TRUE(pollsPass(model, 2));
    ASSERT_EQ(shownBanner(window), nullptr) << "no notice before anything happened";

    // Past 95 °C the model hands the fans back and the window shows why.
    machine->extraHeat = 40;
    ASSERT_TRUE(test::runUntil([&] { return shownBanner(window) != nullptr; }, hangGuardSeconds))
        << "no notice in the window";
    EXPECT_EQ(model.appliedMode(), Mode::automatic);
    RevertBanner* banner = shownBanner(window);
    EXPECT_EQ(banner->sentence(), QString::fromStdString(model.revertBannerText()));
    EXPECT_TRUE(banner->sentence().contains("95")) << banner->sentence().toStdString();
    EXPECT_TRUE(banner->monospacedRange().has_value());
    EXPECT_GT(banner->width(), 0);
    EXPECT_TRUE(window.rect().contains(banner->mapTo(&window, banner->rect().center())));

    // "Re-enable" once the machine has cooled: the held speed is back and the fans are commanded again.
    machine->extraHeat = 0;
    ASSERT_TRUE(test::runUntil([&] { return model.tempTarget() < model.revertTemp(); }, hangGuardSeconds))
        << "the machine never cooled";
    const std::size_t beforeReEnable = machine->callCount();
    QTest::mouseClick(banner->reEnableButton(), Qt::LeftButton);
    EXPECT_EQ(model.mode(), Mode::constant);
    EXPECT_EQ(model.appliedMode(), Mode::constant);
    EXPECT_FALSE(model.revertBannerVisible());
    EXPECT_GE(targetsSince(*machine, beforeReEnable), 2u) << "both fans commanded by the restored mode";
    EXPECT_TRUE(test::runUntil([&] { return shownBanner(window) == nullptr; }, hangGuardSeconds))
        << "the notice stays up";

    // A second revert, then "Dismiss": the notice goes and the fans stay with the system.
    machine->extraHeat = 40;
    ASSERT_TRUE(test::runUntil([&] { return shownBanner(window) != nullptr; }, hangGuardSeconds))
        << "no second notice";
    machine->extraHeat = 0;
    const std::size_t beforeDismiss = machine->callCount();
    QTest::mouseClick(shownBanner(window)->dismissButton(), Qt::LeftButton);
    EXPECT_TRUE(test::runUntil([&] { return shownBanner(window) == nullptr; }, hangGuardSeconds));
    ASSERT_TRUE(pollsPass(model, 2)); // the cooled machine is read again, and nothing is steered
    EXPECT_EQ(model.appliedMode(), Mode::automatic);
    EXPECT_EQ(targetsSince(*machine, beforeDismiss), 0u) << "Dismiss never commands the fans";
}
