/*
 * Checks the welcome screen on two levels: plain tests call WelcomeRules for the texts, flags and
 * row counts, and fixture tests build a real WelcomeScreen over a SheetModel fed by a
 * SimulatedFanService. Two inputs drive the widget: steps of a discovery model light the sensor
 * rows, and the availability pinned on the model picks the heading, the buttons and whether an old
 * failure stays. The install action is a callback passed in by the test, which can keep the
 * completion function and decide when and how an install ends. The screen refers to its model and
 * discovery, so these are declared before it and destroyed after it.
 */
#include <functional>
#include <memory>
#include <vector>

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/UserDefaults.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Settings/CopyButton.h"
#include "Norlo/GUI/Settings/WelcomeRules.h"
#include "Norlo/GUI/Settings/WelcomeScreen.h"
#include "NorloCore/Localization.h"
#include "NorloCore/MachineName.h"
#include "NorloSMC/SimulatedFanService.h"
#include "support/Artefacts.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

TEST(WelcomeScreenTest, FanControlTextsFollowTheAvailability) {
    // The second argument says whether an install is running. With control available there is
    // nothing to install, so the note is empty and the primary button only leaves the welcome.
    WelcomeRules::Control ready = WelcomeRules::control(ControlAvailability::available, false);
    EXPECT_EQ(ready.heading, "Fan control is ready");
    EXPECT_EQ(ready.sentence, "Fan control is on.");
    EXPECT_FALSE(ready.note);
    EXPECT_EQ(ready.primaryTitle, "Get started");
    EXPECT_FALSE(ready.primaryInstalls);
    EXPECT_FALSE(ready.showsNotNow) << "never Get started and Not now together";

    // These states share one offer, word for word. Giving one of them its own text means taking it
    // out of this loop.
    for (ControlAvailability a : {ControlAvailability::needsHelper, ControlAvailability::helperSilent,
                                  ControlAvailability::helperStale, ControlAvailability::refused}) {
        WelcomeRules::Control c = WelcomeRules::control(a, false);
        EXPECT_EQ(c.heading, "Fan control needs one prompt") << toString(a);
        EXPECT_EQ(c.sentence,
                  "Fan control needs a one-time helper. Norlo can monitor everything until then.");
        EXPECT_EQ(c.note, "One administrator prompt, once. No window, no network.");
        EXPECT_EQ(c.primaryTitle, "Set up fan control\u2026");
        EXPECT_TRUE(c.primaryInstalls && c.primaryEnabled && c.showsNotNow);
        // While an install runs, only the title and the enabled state of the primary button are
        // checked to differ from the idle offer.
        WelcomeRules::Control busy = WelcomeRules::control(a, true);
        EXPECT_EQ(busy.primaryTitle, "Waiting for the system\u2026");
        EXPECT_FALSE(busy.primaryEnabled);
    }
}

TEST(WelcomeScreenTest, RowsAndMachineLabel) {
    // One row per sensor up to a limit of four: 2 sensors give 2 rows, 8 give 4. Only the first
    // element spells out std::pair; the others take their type from it.
    for (auto [sensors, rows] : {std::pair{0u, 0u}, {2u, 2u}, {4u, 4u}, {8u, 4u}}) {
        EXPECT_EQ(WelcomeRules::rowCount(sensors), rows) << sensors;
    }
    // The arguments are a row's index, counted from zero, and the number of steps done. A row is
    // lit once the steps exceed its index: after 1 step row 0 is lit and row 1 is not.
    EXPECT_FALSE(WelcomeRules::isLit(0, 0));
    EXPECT_TRUE(WelcomeRules::isLit(0, 1));
    EXPECT_FALSE(WelcomeRules::isLit(1, 1));
    EXPECT_TRUE(WelcomeRules::isLit(3, 8));

    // The system values come in as callables, so a read that must not happen can report itself.
    // The return type is spelled out because std::nullopt alone would not give an optional string.
    auto untouchable = []() -> std::optional<std::string> {
        ADD_FAILURE() << "a simulated machine reads no system value";
        return std::nullopt;
    };
    EXPECT_EQ(WelcomeRules::machineLabel(true, untouchable, untouchable), "Simulated machine");
    auto brand = [] { return std::optional<std::string>("Apple M2 Pro"); };
    auto none = [] { return std::optional<std::string>(); };
    // The expected value comes from MachineName itself, so this checks that the brand is handed
    // on, not how it is shortened.
    EXPECT_EQ(WelcomeRules::machineLabel(false, brand, none),
              MachineName::shortName("Apple M2 Pro", std::nullopt));
    EXPECT_FALSE(WelcomeRules::machineLabel(false, none, none).empty()) << "never an empty label";
}

// GoogleTest makes a new fixture object for each test, so settings saved through scratch_ do not
// carry over to the next one.
class WelcomeScreenWidgetTest : public ::testing::Test {
protected:
    // Builds a model on simulated hardware and refreshes it once before handing it out. It keeps a
    // raw pointer to scratch_, so it must not outlive the fixture; the tests hold it in a local
    // variable, which goes first.
    std::shared_ptr<SheetModel> makeModel(bool dense) {
        SheetModel::Environment environment;
        environment.savedConfig = &scratch_;
        auto model =
            std::make_shared<SheetModel>(std::make_shared<SimulatedFanService>(2, dense), environment);
        model->refreshOnce();
        return model;
    }
    // Sets the pinned and the current availability together so that they agree. Called before the
    // screen is built, it decides the first texts; called on a live screen, it must change them at
    // once.
    static void pin(SheetModel& model, ControlAvailability a) {
        model.setPinnedAvailability(a);
        model.setControlAvailability(a);
    }

    UserDefaults scratch_;
};

TEST_F(WelcomeScreenWidgetTest, SensorsLightOneStepAtATime) {
    auto model = makeModel(true);
    DiscoveryModel discovery(model->sharedService(), false);
    int done = 0;
    WelcomeScreen screen(
        *model, discovery, Theme::dark(), [&] { ++done; }, [](const auto&) { return nullptr; });
    EXPECT_EQ(screen.machineLabel(), "Simulated machine");
    // The rest of the test needs four rows, so too few sensors stop it here instead of failing in
    // each step below.
    ASSERT_GE(discovery.sensors().size(), 4u);
    ASSERT_EQ(screen.rows().size(), 4u) << "only the first four of the hottest sensors";
    auto litCount = [&] {
        int lit = 0;
        for (WelcomeSensorRow* row : screen.rows()) {
            lit += row->isLit() ? 1 : 0;
        }
        return lit;
    };
    EXPECT_EQ(litCount(), 0);
    // Six steps run past the four rows on purpose: steps 5 and 6 must leave the count at 4. No
    // events are processed in between, so the rows must be right as soon as step() returns.
    for (int step = 1; step <= 6; ++step) {
        discovery.step();
        EXPECT_EQ(litCount(), std::min(step, 4)) << "step " << step;
    }
    // Reduce motion (on in tests): a lit row shows at once, in place.
    EXPECT_DOUBLE_EQ(screen.rows()[0]->reveal(), 1);
    EXPECT_FALSE(screen.rows()[0]->temperatureText().isEmpty());
    EXPECT_EQ(done, 0);
}

TEST_F(WelcomeScreenWidgetTest, LightingEasesWhenMotionIsOn) {
    // Declared first, so it is in force before the screen exists and is destroyed after it.
    ReduceMotionOverride motion(false);
    auto model = makeModel(false);
    DiscoveryModel discovery(model->sharedService(), false);
    WelcomeScreen screen(
        *model, discovery, Theme::light(), [] {}, [](const auto&) { return nullptr; });
    screen.resize(WelcomeScreen::windowSize());
    screen.show();
    ASSERT_FALSE(screen.rows().empty());
    EXPECT_EQ(screen.rows().size(), WelcomeRules::rowCount(discovery.sensors().size()));
    discovery.step();
    EXPECT_TRUE(screen.rows()[0]->isLit());
    // Nothing runs the event loop between step() and this check, so the row is already lit while
    // its animation has had no chance to reach 1.
    EXPECT_LT(screen.rows()[0]->reveal(), 1) << "rises into view over 0.26 s";
}

// The lockup's mark, wordmark and machine name are painted: a screen reader hears them as one element, the
// product's name said once and no element left unnamed for them.
TEST_F(WelcomeScreenWidgetTest, TheLockupIsOneNamedElement) {
    auto model = makeModel(false);
    WelcomeScreen screen(
        *model, model->welcomeDiscovery(), Theme::dark(), [] {}, [](const auto&) { return nullptr; });
    std::vector<QString> naming;
    int bare = 0;
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        const QString name = node->text(QAccessible::Name);
        if (name.contains("Norlo")) {
            naming.push_back(name);
        }
        // Client is the role Qt gives a plain widget by default. A leaf with that role and no name
        // is what a painted widget looks like to a screen reader when nobody described it.
        if (node->childCount() == 0 && name.isEmpty() && node->role() == QAccessible::Client) {
            ++bare;
        }
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface* child = node->child(i)) {
                walk(child);
            }
        }
    };
    walk(QAccessible::queryAccessibleInterface(&screen));
    // Comparing the whole list checks the wording and the count together: a second element naming
    // the product would make it two entries long.
    EXPECT_EQ(naming, std::vector<QString>{"Norlo, " + screen.machineLabel()});
    EXPECT_EQ(bare, 0);
}

TEST_F(WelcomeScreenWidgetTest, ReadyOffersOnlyGetStarted) {
    auto model = makeModel(false);
    pin(*model, ControlAvailability::available);
    int done = 0;
    WelcomeScreen screen(
        *model, model->welcomeDiscovery(), Theme::dark(), [&] { ++done; },
        [](const auto&) -> std::unique_ptr<HelperJob> {
            // Reaching this would mean that the primary button started an install instead of
            // ending the welcome.
            ADD_FAILURE() << "nothing to install";
            return nullptr;
        });
    EXPECT_EQ(screen.primaryButton()->text(), "Get started");
    // The screen is not shown in this test, so isVisible() would be false for any button.
    // isHidden() tells whether the button itself was hidden.
    EXPECT_TRUE(screen.notNowButton()->isHidden());
    EXPECT_TRUE(screen.noteText().isEmpty());
    EXPECT_EQ(screen.headingText(), "FAN CONTROL IS READY");
    screen.primaryButton()->click();
    EXPECT_EQ(done, 1);
}

TEST_F(WelcomeScreenWidgetTest, InstallRunsBusyAndReportsOnlyRealFailures) {
    auto model = makeModel(false);
    pin(*model, ControlAvailability::needsHelper);
    int done = 0;
    // Holds the completion callback of the latest attempt. Each click on the enabled primary
    // button replaces it, so finish must be called after the click it belongs to.
    std::function<void(const HelperJob::Outcome&)> finish;
    int started = 0;
    WelcomeScreen screen(
        *model, model->welcomeDiscovery(), Theme::dark(), [&] { ++done; },
        [&](std::function<void(const HelperJob::Outcome&)> callback) -> std::unique_ptr<HelperJob> {
            ++started;
            finish = std::move(callback);
            // No job object is needed: the test ends the attempt itself by calling finish.
            return nullptr;
        });
    EXPECT_EQ(screen.primaryButton()->text(), "Set up fan control\u2026");
    EXPECT_FALSE(screen.notNowButton()->isHidden());
    EXPECT_EQ(screen.noteText(), "One administrator prompt, once. No window, no network.");

    screen.primaryButton()->click();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(screen.isBusy());
    EXPECT_EQ(screen.primaryButton()->text(), "Waiting for the system\u2026");
    EXPECT_FALSE(screen.primaryButton()->isEnabled());
    // click() on a disabled button does nothing in Qt, so the count stays at 1.
    screen.primaryButton()->click();
    EXPECT_EQ(started, 1) << "a busy button does not react";

    // The outcome carries a message, "cancelled", yet none may appear: the kind of failure
    // decides, not whether there is text.
    HelperJob::Outcome cancelled{HelperJob::Kind::install,
                                 HelperInstaller::Failure{HelperInstaller::Failure::Cancelled{}}, "cancelled",
                                 std::nullopt};
    finish(cancelled);
    EXPECT_FALSE(screen.isBusy());
    EXPECT_TRUE(screen.failureText().isEmpty()) << "a dismissed prompt is no failure";
    EXPECT_EQ(screen.primaryButton()->text(), "Set up fan control\u2026");

    screen.primaryButton()->click();
    HelperJob::Outcome failed{HelperJob::Kind::install,
                              HelperInstaller::Failure{HelperInstaller::Failure::Failed{"exit 1"}},
                              "The helper could not be installed: exit 1", std::nullopt};
    finish(failed);
    EXPECT_EQ(screen.failureText(), "The helper could not be installed: exit 1");
    EXPECT_TRUE(screen.commandText().isEmpty()) << "no command in this failure";
    screen.primaryButton()->click();
    EXPECT_TRUE(screen.failureText().isEmpty()) << "a new attempt clears the old failure";
    // No failure and a current helper status mean success. It ends the busy state, but leaving the
    // welcome stays the user's choice.
    finish(HelperJob::Outcome{HelperJob::Kind::install, std::nullopt, "", HelperStatus::current});
    EXPECT_FALSE(screen.isBusy());
    EXPECT_EQ(done, 0) << "installing does not end the welcome by itself";

    screen.notNowButton()->click();
    EXPECT_EQ(done, 1);
}

// With neither pkexec nor sudo the failure asks for a command typed as root: it stands whole and apart at
// the welcome's own size, with a button that copies it. A helper installed from that terminal meanwhile
// makes fan control work, and the failure goes with it, not left in red under "Fan control is on."
TEST_F(WelcomeScreenWidgetTest, ACommandToTypeAsRootStandsWholeAndGoesOnceControlWorks) {
    // The failure is built with L() and compared with English literals below, so the language has
    // to be fixed.
    test::LanguageGuard english("en");
    auto model = makeModel(true);
    pin(*model, ControlAvailability::needsHelper);
    std::function<void(const HelperJob::Outcome&)> finish;
    // In a window of the welcome's size, as the main window holds it.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // addWidget() below gives the screen to the window, which deletes it. The window is declared
    // after the model, so the screen goes before the model does.
    auto* owned = new WelcomeScreen(
        *model, model->welcomeDiscovery(), Theme::dark(), [] {},
        [&](std::function<void(const HelperJob::Outcome&)> callback) -> std::unique_ptr<HelperJob> {
            finish = std::move(callback);
            return nullptr;
        });
    WelcomeScreen& screen = *owned;
    column->addWidget(owned);
    // Must be set before show(). The widgets then count as visible and get a real layout, without
    // a window appearing on the desktop.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.setMinimumSize(WelcomeScreen::windowSize());
    window.resize(WelcomeScreen::windowSize());
    window.show();
    QCoreApplication::sendPostedEvents();
    model->welcomeDiscovery().start();
    // Eight steps are more than the rows need, so the column is measured with all of them lit.
    for (int i = 0; i < 8; ++i) {
        model->welcomeDiscovery().step();
    }
    const std::string command = HelperInstaller::asRootCommand(HelperInstaller::Task::install,
                                                               HelperInstaller::Environment::current());
    // The message is one string with the command after the line break. The screen must show the
    // two apart: the sentence up to the colon as the failure, the rest as the command.
    const std::string text =
        L("Norlo cannot ask for administrator rights here: neither pkexec nor sudo is installed. Run this "
          "in a terminal as root:\n%@",
          {command});
    screen.primaryButton()->click();
    finish(HelperJob::Outcome{HelperJob::Kind::install,
                              HelperInstaller::Failure{HelperInstaller::Failure::Failed{text}}, text,
                              std::nullopt});
    // New text changes the layout, and Qt posts layout requests instead of running them at once.
    // They have to be delivered before sizes are measured.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(screen.failureText().toStdString(),
              "Norlo cannot ask for administrator rights here: neither pkexec nor sudo is installed. Run "
              "this in a terminal as root:");
    EXPECT_EQ(screen.commandText().toStdString(), command);
    ASSERT_NE(screen.copyButton(), nullptr);
    EXPECT_TRUE(screen.copyButton()->isVisible());
    EXPECT_EQ(screen.copyButton()->textToCopy().toStdString(), command);

    // The window made room: the welcome has the height its column needs, and every line of the failure
    // and of the command is inside it, at its full wrapped height.
    EXPECT_GE(screen.height(), screen.layout()->totalHeightForWidth(screen.width()));
    for (QLabel* label : screen.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        // A label's own position is relative to its direct parent, so it is mapped to the screen
        // before the two rectangles are compared.
        const QRect inScreen(label->mapTo(&screen, QPoint(0, 0)), label->size());
        EXPECT_TRUE(screen.rect().contains(inScreen)) << label->text().toStdString();
        if (label->wordWrap()) {
            // heightForWidth() is the height the wrapped text needs at its present width; a lower
            // label would cut off lines.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
    for (WelcomeSensorRow* row : screen.rows()) {
        EXPECT_GE(row->height(), row->sizeHint().height()) << "sensor rows are not squeezed";
    }
    QImage picture(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&picture);
    EXPECT_TRUE(
        picture.save(QString::fromStdString(test::artefactPath("welcome-root-command.png").string())));

    // No install outcome is reported here. The change of availability alone must replace the
    // heading and clear both the failure and the command.
    pin(*model, ControlAvailability::available);
    EXPECT_EQ(screen.headingText(), "FAN CONTROL IS READY");
    EXPECT_TRUE(screen.failureText().isEmpty());
    EXPECT_TRUE(screen.commandText().isEmpty());
}

// On a machine with no SMC driver the welcome itself says that the readings are simulated.
TEST_F(WelcomeScreenWidgetTest, ASimulatedMachineSaysSoInsideTheWelcome) {
    // Both rounds use a simulated service; only the first sets a note. The screen must therefore
    // show the service's note, and not derive one from the service being simulated.
    for (bool standIn : {true, false}) {
        auto service = std::make_shared<SimulatedFanService>(2, false);
        if (standIn) {
            service->setStandInNote("These readings are simulated.");
        }
        SheetModel::Environment environment;
        environment.savedConfig = &scratch_;
        SheetModel model(service, environment);
        WelcomeScreen screen(
            model, model.welcomeDiscovery(), Theme::dark(), [] {}, [](const auto&) { return nullptr; });
        EXPECT_EQ(screen.machineNoteText(), standIn ? "These readings are simulated." : "");
    }
}

TEST_F(WelcomeScreenWidgetTest, WritesTheWelcomeForPeopleToLookAt) {
    auto model = makeModel(true);
    pin(*model, ControlAvailability::needsHelper);
    DiscoveryModel discovery(model->sharedService(), true);
    for (bool dark : {true, false}) {
        WelcomeScreen screen(
            *model, discovery, Theme::of(dark), [] {}, [](const auto&) { return nullptr; });
        screen.setAttribute(Qt::WA_DontShowOnScreen);
        screen.resize(WelcomeScreen::windowSize());
        screen.show();
        QCoreApplication::sendPostedEvents();
        // Twice the pixels with a device pixel ratio of 2 covers the same logical area at double
        // resolution.
        QImage image(WelcomeScreen::windowSize() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        screen.render(&image);
        // pixelColor() counts image pixels, so (4, 4) lies at logical (2, 2), in the corner where
        // only the theme's background is expected.
        EXPECT_EQ(image.pixelColor(4, 4), Theme::of(dark).canvas);
        EXPECT_TRUE(image.save(QString::fromStdString(
            test::artefactPath(dark ? "welcome-dark.png" : "welcome-light.png").string())));
    }
}

} // namespace
