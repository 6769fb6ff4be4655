#include <gtest/gtest.h>

#include "Norlo/AppCore/Services/QuitDecision.h"
#include "Norlo/AppCore/Services/QuitRemoval.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;
using Failure = HelperInstaller::Failure;

// "Quit and Remove Helper" asks for the password before anything changes. Cancelled or failed, the fans
// stay held, the boost keeps running and the application stays open (an alert only for a failure, which
// does not claim the fans are back); gone ahead, the model is on Auto with the boost ended, and it quits.
TEST(QuitRemovalTest, TheFansAreLetGoOnlyOnceTheRemovalWentAhead) {
    test::LanguageGuard english("en");
    struct Case {
        const char* what;
        std::optional<Failure> outcome;
        bool quits;
        bool alert;
    };
    const Case cases[] = {
        {"cancelled at the password", Failure{Failure::Cancelled{}}, false, false},
        {"failed", Failure{Failure::Failed{"Still there."}}, false, true},
        {"went ahead", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        test::ModelHarness harness(std::make_shared<test::FakeFanService>(test::twoFans()));
        auto model = harness.make();
        model->setGlobalMode(SheetModel::Mode::constant);
        model->armLease(LeaseKind::boost, 60.0);
        ASSERT_TRUE(model->boostActive()) << c.what;
        harness.service->clearRecord();
        bool commandedDuringRemoval = false;
        const QuitRemoval::Outcome outcome = QuitRemoval::run(
            model.get(),
            [&] {
                // The prompt is up: nothing may have been handed back yet.
                commandedDuringRemoval = !harness.service->calls().empty() || !model->boostActive();
                return c.outcome;
            },
            [](const Failure& f) { return std::get<Failure::Failed>(f.kind).text; });
        EXPECT_FALSE(commandedDuringRemoval) << c.what;
        EXPECT_EQ(outcome.quit, c.quits) << c.what;
        EXPECT_EQ(model->boostActive(), !c.quits) << c.what;
        EXPECT_EQ(model->mode() == SheetModel::Mode::automatic, c.quits) << c.what;
        if (!c.quits) {
            EXPECT_TRUE(harness.service->calls().empty()) << c.what << ": the fans were left alone";
        }
        ASSERT_EQ(outcome.alert.has_value(), c.alert) << c.what;
        if (c.alert) {
            EXPECT_EQ(*outcome.alert, "Still there.\n\n" + QuitDecision::afterFailedRemoval(false)) << c.what;
        }
    }
}

// With no model (onboarding) the removal alone decides; a failure then has nothing held to mention.
TEST(QuitRemovalTest, WithoutAModel) {
    test::LanguageGuard english("en");
    const auto describe = [](const Failure&) { return std::string("No."); };
    EXPECT_TRUE(QuitRemoval::run(
                    nullptr, [] { return std::optional<Failure>(); }, describe)
                    .quit);
    const auto failed = QuitRemoval::run(
        nullptr, [] { return std::optional<Failure>(Failure{Failure::Failed{"x"}}); }, describe);
    EXPECT_FALSE(failed.quit);
    EXPECT_EQ(failed.alert, "No.\n\n" + QuitDecision::afterFailedRemoval(true));
}
