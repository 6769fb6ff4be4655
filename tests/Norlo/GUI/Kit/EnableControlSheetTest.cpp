#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/GUI/Kit/ControlStatusBand.h"
#include "Norlo/GUI/Kit/EnableControlSheet.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Window/WindowLayoutRules.h"
#include "support/Artefacts.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;
using Failure = HelperInstaller::Failure;

namespace {

// The installer as the sheet's thread sees it: scripted outcomes, optionally held at a gate.
struct ScriptedInstaller {
    ScriptedInstaller() = default;
    ScriptedInstaller(const ScriptedInstaller&) = delete;
    ScriptedInstaller& operator=(const ScriptedInstaller&) = delete;
    // A job runs on a detached thread and a dropped one finishes on its own, after the sheet has gone: the
    // installer lets every job through and outlives them all, or a job would touch it after the test.
    ~ScriptedInstaller() {
        open();
        std::weak_ptr<const int> watch = inUse;
        inUse.reset();
        QElapsedTimer t;
        t.start();
        while (!watch.expired() && t.elapsed() < 10000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(watch.expired()) << "a helper job still runs the scripted installer";
    }

    // Held by every copy of the job's work: expires once no job can run it any more.
    std::shared_ptr<const int> inUse = std::make_shared<const int>(0);
    std::mutex mutex;
    std::condition_variable opened;
    bool gateOpen = true;
    std::optional<Failure> installFailure;
    std::optional<Failure> removeFailure;
    HelperStatus status = HelperStatus::notInstalled;
    std::atomic<int> installs = 0;
    std::atomic<int> removals = 0;

    void close() {
        std::lock_guard lock(mutex);
        gateOpen = false;
    }
    void open() {
        {
            std::lock_guard lock(mutex);
            gateOpen = true;
        }
        opened.notify_all();
    }

    EnableControlSheet::Services services() {
        EnableControlSheet::Services s;
        s.environment = [] {
            HelperInstaller::Environment env;
            env.executablePath = "/opt/norlo/norlo";
            return env;
        };
        s.work = [this, keep = inUse](HelperJob::Kind kind, const HelperInstaller::Environment&) {
            (void)keep;
            {
                std::unique_lock lock(mutex);
                opened.wait(lock, [this] { return gateOpen; });
            }
            HelperJob::Outcome out;
            std::lock_guard lock(mutex);
            switch (kind) {
            case HelperJob::Kind::install:
                ++installs;
                out.failure = installFailure;
                if (!out.failure) {
                    status = HelperStatus::current;
                    out.status = status;
                }
                break;
            case HelperJob::Kind::remove:
                ++removals;
                out.failure = removeFailure;
                if (!out.failure) {
                    status = HelperStatus::notInstalled;
                }
                break;
            case HelperJob::Kind::status:
                out.status = status;
                break;
            }
            if (out.failure) {
                out.failureText = std::holds_alternative<Failure::Failed>(out.failure->kind)
                                      ? std::get<Failure::Failed>(out.failure->kind).text
                                      : "failed";
            }
            return out;
        };
        s.openTerminal = [] {};
        return s;
    }
};

// Lets the job's thread finish and its outcome arrive (bounded: a stuck job fails the test, no timing check).
template <typename Done> bool waitFor(Done done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

struct SheetFixture : test::WindowFixture {
    ScriptedInstaller installer;
    int closes = 0;
    std::unique_ptr<EnableControlSheet> sheet;

    void open(HelperStatus status) {
        installer.status = status;
        sheet = std::make_unique<EnableControlSheet>(
            *model, Theme::dark(), status, [this] { ++closes; }, nullptr, installer.services());
        sheet->show();
        waitFor([&] { return sheet->status() == status; });
        settle();
    }
};

} // namespace

TEST(EnableControlSheetTest, InstallSucceedsOrIsCancelledOrFails) {
    SheetFixture f;
    f.open(HelperStatus::notInstalled);
    EXPECT_FALSE(f.sheet->removeButton()->isVisible());
    EXPECT_EQ(f.sheet->installButton()->text(), "Install the helper");
    EXPECT_EQ(f.sheet->closeButton()->text(), "Not now");

    // Success: the sheet stays open, reads the helper as current and commands the fans again.
    f.harness.service->clearRecord();
    QTest::mouseClick(f.sheet->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isBusy(); }));
    EXPECT_EQ(f.sheet->status(), HelperStatus::current);
    EXPECT_EQ(f.sheet->headlineLabel()->text(), "Fan control is on");
    EXPECT_EQ(f.sheet->closeButton()->text(), "Done");
    EXPECT_TRUE(f.sheet->removeButton()->isVisible());
    EXPECT_FALSE(f.harness.service->calls().empty());
    EXPECT_EQ(f.closes, 0);

    // Failure: its text, and the fallback opened with the install command though the helper was current.
    f.installer.installFailure = Failure{Failure::Failed{"The script stopped."}};
    QTest::mouseClick(f.sheet->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isBusy(); }));
    EXPECT_EQ(f.sheet->failure(), QString("The script stopped."));
    EXPECT_TRUE(f.sheet->isShowingCommand());
    EXPECT_TRUE(f.sheet->command().contains("--install-helper")) << f.sheet->command().toStdString();

    // Cancelled at the password prompt: the sheet closes, nothing shown.
    f.installer.installFailure = Failure{Failure::Cancelled{}};
    QTest::mouseClick(f.sheet->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isBusy(); }));
    EXPECT_EQ(f.closes, 1);
    EXPECT_EQ(f.sheet->failure(), std::nullopt); // a new attempt cleared the old failure
}

TEST(EnableControlSheetTest, RemovalOutcomes) {
    SheetFixture f;
    f.open(HelperStatus::current);
    EXPECT_TRUE(f.sheet->command().contains("--remove-helper"));

    f.installer.removeFailure = Failure{Failure::Cancelled{}};
    QTest::mouseClick(f.sheet->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isBusy(); }));
    EXPECT_EQ(f.closes, 0);
    EXPECT_EQ(f.sheet->status(), HelperStatus::current);
    EXPECT_EQ(f.sheet->failure(), std::nullopt);

    f.installer.removeFailure = Failure{Failure::Failed{"Still there."}};
    QTest::mouseClick(f.sheet->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isBusy(); }));
    EXPECT_EQ(f.sheet->failure(), QString("Still there."));
    EXPECT_FALSE(f.sheet->isShowingCommand()); // a failed removal leaves the fallback as it was

    f.installer.removeFailure.reset();
    QTest::mouseClick(f.sheet->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isBusy(); }));
    EXPECT_EQ(f.sheet->status(), HelperStatus::notInstalled);
    EXPECT_FALSE(f.sheet->removeButton()->isVisible());
    EXPECT_EQ(f.sheet->installButton()->text(), "Install the helper");
}

// The password comes first: a cancelled or failed removal leaves the fans, the mode and a running boost
// as they were; one that goes ahead leaves the model on Auto with the boost ended (the helper gave the
// fans back as its service stopped).
TEST(EnableControlSheetTest, RemovalChangesTheFansOnlyOnceItWentAhead) {
    struct Case {
        const char* what;
        std::optional<Failure> outcome;
        bool handedBack;
    };
    const Case cases[] = {
        {"cancelled at the password", Failure{Failure::Cancelled{}}, false},
        {"failed", Failure{Failure::Failed{"Still there."}}, false},
        {"went ahead", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SheetFixture f;
        f.open(HelperStatus::current);
        f.model->setGlobalMode(SheetModel::Mode::constant);
        f.model->armLease(LeaseKind::boost, 60.0);
        ASSERT_TRUE(f.model->boostActive()) << c.what;
        f.harness.service->clearRecord();
        f.installer.removeFailure = c.outcome;
        f.installer.close(); // the removal waits at the gate, as it does at the password prompt
        QTest::mouseClick(f.sheet->removeButton(), Qt::LeftButton);
        ASSERT_TRUE(f.sheet->isBusy()) << c.what;
        EXPECT_TRUE(f.model->boostActive()) << c.what << ": nothing changes before the prompt is answered";
        EXPECT_TRUE(f.harness.service->calls().empty()) << c.what;
        f.installer.open();
        ASSERT_TRUE(waitFor([&] { return !f.sheet->isBusy(); })) << c.what;
        EXPECT_EQ(f.model->leaseActive(), !c.handedBack) << c.what;
        EXPECT_EQ(f.model->mode() == SheetModel::Mode::automatic, c.handedBack) << c.what;
        EXPECT_EQ(f.sheet->status(), c.handedBack ? HelperStatus::notInstalled : HelperStatus::current)
            << c.what;
    }
}

TEST(EnableControlSheetTest, BusyDisablesEverythingAndALateOutcomeIsDropped) {
    SheetFixture f;
    f.open(HelperStatus::stale);
    f.installer.close();
    QTest::mouseClick(f.sheet->installButton(), Qt::LeftButton);
    SheetFixture::settle();
    EXPECT_TRUE(f.sheet->isBusy());
    EXPECT_EQ(f.sheet->installButton()->text(), "Installing…");
    EXPECT_EQ(f.sheet->removeButton()->text(), "Removing…");
    EXPECT_FALSE(f.sheet->installButton()->isEnabled());
    EXPECT_FALSE(f.sheet->removeButton()->isEnabled());
    EXPECT_FALSE(f.sheet->closeButton()->isEnabled());
    f.sheet->reject(); // Escape does nothing meanwhile
    EXPECT_EQ(f.closes, 0);
    // The sheet goes away while the install still runs; its outcome must not reach it.
    f.sheet.reset();
    f.installer.open();
    // Wait under the installer's lock for the last thing the install writes, so the job's thread is done
    // with the fixture before the fixture goes away.
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard lock(f.installer.mutex);
        return f.installer.status == HelperStatus::current;
    }));
    EXPECT_EQ(f.installer.installs.load(), 1);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(f.closes, 0);
}

TEST(EnableControlSheetTest, CopyIsStickyAndTheClipboardHoldsOnlyTheCommand) {
    SheetFixture f;
    f.open(HelperStatus::notInstalled);
    EXPECT_FALSE(f.sheet->isShowingCommand());
    QTest::mouseClick(f.sheet->disclosureButton(), Qt::LeftButton);
    ASSERT_TRUE(f.sheet->isShowingCommand());
    EXPECT_EQ(f.sheet->copyButton()->text(), "Copy command");
    QTest::mouseClick(f.sheet->copyButton(), Qt::LeftButton);
    QTest::mouseClick(f.sheet->copyButton(), Qt::LeftButton);
    EXPECT_EQ(f.sheet->copyButton()->text(), "Copied");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f.sheet->command());
    EXPECT_EQ(f.sheet->command(), "sudo /opt/norlo/norlo --install-helper");
}

TEST(EnableControlSheetTest, OpeningReappliesWhenTheLastWriteWasRefusedButTheHelperIsCurrent) {
    SheetFixture f;
    f.model->setControlDenied(true);
    f.harness.service->clearRecord();
    f.open(HelperStatus::current);
    EXPECT_TRUE(waitFor([&] { return !f.harness.service->calls().empty(); }));
}

TEST(ControlStatusBandTest, PanelBandPostsSettingsWindowBandOpensTheSheet) {
    test::WindowFixture f;
    ScriptedInstaller installer;
    f.model->setControlAvailability(ControlAvailability::needsHelper);
    ControlStatusBand panel(*f.model, Theme::dark(), true, nullptr, installer.services());
    EXPECT_EQ(panel.actionButton()->text(), "Set up…");
    QSignalSpy settings(&AppEvents::shared(), &AppEvents::norloShowSettings);
    QTest::mouseClick(panel.actionButton(), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_EQ(settings.count(), 1);
    EXPECT_FALSE(panel.isExplaining());

    QWidget host;
    auto* band = new ControlStatusBand(*f.model, Theme::dark(), false, &host, installer.services());
    host.resize(900, 60);
    band->resize(900, band->sizeHint().height());
    host.show();
    QTest::mouseClick(band->actionButton(), Qt::LeftButton);
    test::WindowFixture::settle();
    ASSERT_TRUE(band->isExplaining());
    EXPECT_EQ(settings.count(), 1);
    // The availability changes underneath: the band follows, the sheet stays.
    f.model->setControlAvailability(ControlAvailability::available);
    EXPECT_EQ(band->actionButton()->text(), "Details…");
    EXPECT_TRUE(band->isExplaining());
    band->setInPanel(false); // the same value: nothing
    EXPECT_TRUE(band->isExplaining());
    band->setInPanel(true);
    EXPECT_FALSE(band->isExplaining());
}

// A lost SMC: the band says so, over any other sentence, in both schemes.
TEST(ControlStatusBandTest, ALostSmcSaysSoInTheBand) {
    auto service = std::make_shared<test::FakeFanService>();
    service->unavailableReason = "keeps the fans";
    test::WindowFixture f(service);
    SheetModelProbe::loseSmc(*f.model);
    EXPECT_EQ(f.model->controlAvailability(), ControlAvailability::refused);
    ScriptedInstaller installer;
    const std::string lost = "The SMC stopped answering, so Norlo handed every fan back to the system.";
    for (const Theme* theme : {&Theme::dark(), &Theme::light()}) {
        ControlStatusBand band(*f.model, *theme, false, nullptr, installer.services());
        EXPECT_EQ(band.text().sentence, lost);
        EXPECT_EQ(band.accessibleName().toStdString(), lost);
        band.resize(600, band.heightForWidth(600));
        band.grab().save(QString::fromStdString(
            test::artefactPath(theme == &Theme::dark() ? "band-smc-lost-dark.png" : "band-smc-lost-light.png")
                .string()));
    }
}

// An Apple-silicon driver with manual fan speeds off: the band says why and what to turn on.
TEST(ControlStatusBandTest, ADriverThatKeepsTheFansGivesItsOwnSentence) {
    auto service = std::make_shared<test::FakeFanService>();
    service->unavailableReason = "The kernel\xE2\x80\x99s SMC driver keeps the fans to itself: load "
                                 "macsmc_hwmon with fan_control=1 to "
                                 "let Norlo set their speeds.";
    test::WindowFixture f(service);
    f.model->refreshControlAvailability();
    EXPECT_EQ(f.model->controlAvailability(), ControlAvailability::refused);
    ScriptedInstaller installer;
    ControlStatusBand band(*f.model, Theme::dark(), false, nullptr, installer.services());
    EXPECT_EQ(band.text().sentence, *service->unavailableReason);
    EXPECT_EQ(band.accessibleName().toStdString(), *service->unavailableReason);
}

// Readings simulated for want of an SMC driver: fans can be commanded (the simulation's), so the band offers
// nothing to set up, and says why the readings are made up, on as many lines as that takes.
TEST(ControlStatusBandTest, ASimulationStandingInSaysSoWithNothingToPress) {
    auto service = std::make_shared<test::FakeFanService>();
    service->simulated = true;
    service->note = "These readings are simulated: this machine has no applesmc or macsmc_hwmon driver, and "
                    "Norlo drives real fans only on Intel and Apple-silicon Macs that have one.";
    test::WindowFixture f(service);
    f.model->refreshControlAvailability();
    ASSERT_EQ(f.model->controlAvailability(), ControlAvailability::available);
    EXPECT_TRUE(
        WindowLayout::showsControlBand(f.model->controlAvailability(), f.model->controlNote().has_value()));
    for (const Theme* theme : {&Theme::dark(), &Theme::light()}) {
        QWidget host;
        auto* band = new ControlStatusBand(*f.model, *theme, false, &host);
        host.resize(520, 90);
        band->resize(520, band->heightForWidth(520));
        host.show();
        test::WindowFixture::settle();
        EXPECT_EQ(band->text().sentence, *service->note);
        EXPECT_TRUE(band->text().action.empty());
        EXPECT_FALSE(band->actionButton()->isVisible());
        EXPECT_GT(band->heightForWidth(520), band->sizeHint().height()); // the whole sentence, wrapped
        band->grab().save(
            QString::fromStdString(test::artefactPath(std::string("band-simulated-") +
                                                      (theme == &Theme::dark() ? "dark" : "light") + ".png")
                                       .string()));
    }
}

// 470 wide in every state, whatever its texts; only the height follows them.
TEST(EnableControlSheetTest, FixedWidthInEveryState) {
    for (HelperStatus status :
         {HelperStatus::notInstalled, HelperStatus::silent, HelperStatus::stale, HelperStatus::current}) {
        SheetFixture f;
        f.open(status);
        EXPECT_EQ(f.sheet->size().width(), EnableControlSheet::width) << int(status);
        // Every text fits its height: no label is cut off at the bottom of the sheet.
        for (QLabel* label : f.sheet->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                EXPECT_LE(label->mapTo(f.sheet.get(), QPoint(0, label->height())).y(), f.sheet->height());
            }
        }
        // The command block unfolded does not widen it either.
        QTest::mouseClick(f.sheet->disclosureButton(), Qt::LeftButton);
        SheetFixture::settle();
        EXPECT_EQ(f.sheet->size().width(), EnableControlSheet::width) << int(status) << " with the command";
    }
    // A status that changes while it is open leaves the width alone.
    SheetFixture f;
    f.open(HelperStatus::stale);
    QTest::mouseClick(f.sheet->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.sheet->isBusy(); }));
    ASSERT_EQ(f.sheet->status(), HelperStatus::current);
    EXPECT_EQ(f.sheet->size().width(), EnableControlSheet::width);
}
