#include <gtest/gtest.h>

#include "Norlo/GUI/Control/FlowChips.h"
#include "Norlo/GUI/Control/PresetsScreen.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/Norlo/GUI/Control/ControlTestSupport.h"

using namespace norlo;
using Mode = SheetModel::Mode;

TEST(PresetsScreenWidget, CardsApplyPresetsAndMarkTheOneInUse) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    h.service->setReading(0, 2000);
    h.service->setReading(1, 2000);
    auto model = h.make();
    CustomPreset mine;
    mine.id = Uuid::random();
    mine.name = "Builds";
    mine.base = FanPreset::max;
    h.settings->setCustomPresets({mine});
    PresetsScreen screen(*model, *h.settings, Theme::dark(), false);
    test::showAt(screen, {1000, 700});
    ASSERT_EQ(screen.cards().size(), 6U);
    EXPECT_EQ(screen.columns(), 5);
    // The Auto card and the four presets fill the first row; the custom card starts the second.
    EXPECT_EQ(screen.cards()[4]->y(), screen.cards()[0]->y());
    EXPECT_GT(screen.cards()[5]->y(), screen.cards()[0]->y());
    EXPECT_TRUE(screen.cards()[0]->inUse()) << "nothing applied yet: Auto";

    QTest::mouseClick(screen.cards()[3], Qt::LeftButton);
    EXPECT_EQ(model->preset(), FanPreset::cool);
    EXPECT_EQ(model->mode(), Mode::sensor);
    EXPECT_EQ(model->appliedMode(), Mode::sensor);
    EXPECT_TRUE(screen.cards()[3]->inUse());
    EXPECT_FALSE(screen.cards()[0]->inUse());

    QTest::mouseClick(screen.cards()[5], Qt::LeftButton);
    ASSERT_TRUE(model->customPreset());
    EXPECT_EQ(model->customPreset()->id, mine.id);
    EXPECT_TRUE(screen.cards()[5]->inUse());
    EXPECT_FALSE(screen.cards()[3]->inUse());

    model->holdSpeed(3000);
    EXPECT_FALSE(screen.cards()[5]->inUse()) << "constant applied: no card is in use";
    QTest::mouseClick(screen.cards()[0], Qt::LeftButton);
    EXPECT_EQ(model->mode(), Mode::automatic);

    screen.setCompact(true);
    test::settle();
    EXPECT_EQ(screen.columns(), 3);
    EXPECT_GT(screen.cards()[3]->y(), screen.cards()[0]->y());
}

TEST(PresetsScreenWidget, SlotChipsToggleAndMove) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    h.settings->setWidgetSlots({});
    PresetsScreen screen(*model, *h.settings, Theme::light(), false);
    test::showAt(screen, {1000, 700});
    FlowChips* chips = screen.slotChips();
    for (const char* key : {"Max", "Silent"}) {
        QTest::mouseClick(chips->chip(key), Qt::LeftButton);
        test::settle();
    }
    EXPECT_EQ(h.settings->widgetSlots(), (std::vector<std::string>{"Max", "Silent"}));
    // Silent one step to the left.
    QAbstractButton* left = chips->stepper("Silent", -1);
    ASSERT_NE(left, nullptr);
    QTest::mouseClick(left, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(h.settings->widgetSlots(), (std::vector<std::string>{"Silent", "Max"}));
    ASSERT_NE(chips->stepper("Silent", -1), nullptr);
    EXPECT_FALSE(chips->stepper("Silent", -1)->isEnabled()) << "the first chip cannot move further left";
    // Full at four: an unchosen chip does nothing, a chosen one unchooses.
    for (const char* key : {"Cool", "Balanced"}) {
        QTest::mouseClick(chips->chip(key), Qt::LeftButton);
        test::settle();
    }
    ASSERT_EQ(h.settings->widgetSlots().size(), 4U);
    CustomPreset extra;
    extra.id = Uuid::random();
    extra.name = "Night";
    h.settings->setCustomPresets({extra});
    test::settle();
    ASSERT_NE(chips->chip("Night"), nullptr);
    EXPECT_FALSE(chips->chip("Night")->isEnabled());
    QTest::mouseClick(chips->chip("Max"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(h.settings->widgetSlots(), (std::vector<std::string>{"Silent", "Cool", "Balanced"}));
}
