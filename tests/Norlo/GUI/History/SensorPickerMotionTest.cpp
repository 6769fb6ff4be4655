#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/History/SensorPicker.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/GUI/Control/ControlTestSupport.h"

using namespace norlo;

namespace {

// Six CPU sensors, then two GPU and two battery sensors: ten, two more than a chart takes.
std::vector<SensorReading> readings() {
    std::vector<SensorReading> out;
    for (int i = 1; i <= 6; ++i) {
        out.push_back(
            {"CPU Performance Core " + std::to_string(i), "TC" + std::to_string(i) + "C", 50.0 + i, true});
    }
    out.push_back({"GPU Cluster 1", "TG0D", 52, true});
    out.push_back({"GPU Cluster 2", "TG1D", 53, true});
    out.push_back({"Battery 1", "TB0T", 31, true});
    out.push_back({"Battery 2", "TB1T", 32, true});
    return out;
}

// Moves every animation inside the picker on by dt seconds, as their timers would.
void step(QWidget& picker, double dt) {
    for (auto* spring : picker.findChildren<SpringAnimation*>()) {
        spring->advance(dt);
    }
    for (auto* eased : picker.findChildren<EasedAnimation*>()) {
        eased->advance(dt);
    }
}

bool nothingMoves(QWidget& picker) {
    for (auto* spring : picker.findChildren<SpringAnimation*>()) {
        if (!spring->isSettled()) {
            return false;
        }
    }
    return picker.findChildren<LeavingPicture*>().isEmpty();
}

std::optional<PresenceLook> lookOf(QWidget* widget) {
    if (auto* effect = qobject_cast<PresenceEffect*>(widget->graphicsEffect())) {
        return effect->look();
    }
    return std::nullopt;
}

} // namespace

// Folding a section runs in the sheet's spring: its rows fade where they were, the sections below glide up
// from their old places and the arrowhead turns from down to right; unfolding fades the rows back in.
TEST(SensorPickerMotionTest, AFoldMovesInTheSpring) {
    test::LanguageGuard english(std::string("en"));
    ReduceMotionOverride motion(false);
    SensorPicker picker(Theme::dark(), false);
    picker.setReadings(readings());
    picker.resize(480, 260);
    picker.show();
    test::settle();
    ASSERT_EQ(picker.chevronAngle(SensorGroup::cpu), 90);
    const QPoint gpuWas = picker.sectionWidget(SensorGroup::gpu)->pos();

    picker.toggleFold(SensorGroup::cpu);
    const auto leaving = picker.listContent()->findChildren<LeavingPicture*>();
    ASSERT_EQ(leaving.size(), 1) << "the folded rows leave as a picture";
    EXPECT_EQ(leaving[0]->run()->presence(), 1);
    EXPECT_EQ(picker.sectionRows(SensorGroup::cpu), nullptr);
    QWidget* gpu = picker.sectionWidget(SensorGroup::gpu);
    ASSERT_LT(gpu->pos().y(), gpuWas.y());
    ASSERT_TRUE(lookOf(gpu));
    EXPECT_EQ(gpu->pos() + lookOf(gpu)->offset.toPoint(), gpuWas) << "it starts where it was";
    EXPECT_EQ(picker.chevronAngle(SensorGroup::cpu), 90);

    step(picker, 0.1);
    EXPECT_GT(leaving[0]->run()->presence(), 0);
    EXPECT_LT(leaving[0]->run()->presence(), 1);
    EXPECT_GT(lookOf(gpu)->offset.y(), 0);
    EXPECT_LT(lookOf(gpu)->offset.y(), gpuWas.y() - gpu->pos().y());
    EXPECT_GT(*picker.chevronAngle(SensorGroup::cpu), 0);
    EXPECT_LT(*picker.chevronAngle(SensorGroup::cpu), 90);

    step(picker, 5);
    test::settle();
    EXPECT_TRUE(nothingMoves(picker));
    EXPECT_EQ(gpu->graphicsEffect(), nullptr);
    EXPECT_EQ(picker.chevronAngle(SensorGroup::cpu), 0);

    // Unfolding: the rows fade in and the arrowhead turns back down.
    picker.toggleFold(SensorGroup::cpu);
    QWidget* rows = picker.sectionRows(SensorGroup::cpu);
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(lookOf(rows));
    EXPECT_EQ(lookOf(rows)->opacity, 0);
    step(picker, 0.1);
    EXPECT_GT(lookOf(rows)->opacity, 0);
    EXPECT_LT(lookOf(rows)->opacity, 1);
    EXPECT_GT(*picker.chevronAngle(SensorGroup::cpu), 0);
    step(picker, 5);
    test::settle();
    EXPECT_TRUE(nothingMoves(picker));
    EXPECT_EQ(rows->graphicsEffect(), nullptr);
    EXPECT_EQ(picker.chevronAngle(SensorGroup::cpu), 90);
    EXPECT_EQ(picker.sectionWidget(SensorGroup::gpu)->pos(), gpuWas);
}

// The cap note comes scaling from 0.96 while fading in once a ninth sensor is asked for, and leaves the
// same way when one is unticked.
TEST(SensorPickerMotionTest, TheCapNoteComesAndGoesInTheSpring) {
    test::LanguageGuard english(std::string("en"));
    ReduceMotionOverride motion(false);
    SensorPicker picker(Theme::light(), false);
    const auto all = readings();
    picker.setReadings(all);
    std::vector<std::string> eight;
    for (std::size_t i = 0; i < 8; ++i) {
        eight.push_back(all[i].key);
    }
    picker.setKeys(eight);
    picker.resize(480, 260);
    picker.show();
    test::settle();

    picker.toggle(all[8].key);
    ASSERT_TRUE(picker.capped());
    EXPECT_TRUE(picker.capNote()->isVisible());
    ASSERT_TRUE(lookOf(picker.capNote()));
    EXPECT_EQ(*lookOf(picker.capNote()), (PresenceLook{0, {}, 0.96}));
    step(picker, 0.1);
    const PresenceLook middle = *lookOf(picker.capNote());
    EXPECT_GT(middle.opacity, 0);
    EXPECT_LT(middle.opacity, 1);
    EXPECT_GT(middle.scale, 0.96);
    EXPECT_LT(middle.scale, 1);
    step(picker, 5);
    test::settle();
    EXPECT_EQ(picker.capNote()->graphicsEffect(), nullptr);

    picker.toggle(all[0].key);
    EXPECT_FALSE(picker.capped());
    EXPECT_FALSE(picker.capNote()->isVisible());
    const auto leaving = picker.findChildren<LeavingPicture*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(leaving.size(), 1);
    EXPECT_EQ(leaving[0]->geometry().center(), picker.capNote()->geometry().center());
    step(picker, 5);
    test::settle();
    EXPECT_TRUE(nothingMoves(picker));
}

// Under reduce motion a fold and the cap note change at once: no picture, no effect, no timer left.
TEST(SensorPickerMotionTest, ReduceMotionMakesEveryChangeImmediate) {
    test::LanguageGuard english(std::string("en"));
    ReduceMotionOverride still(true);
    SensorPicker picker(Theme::dark(), false);
    const auto all = readings();
    picker.setReadings(all);
    picker.resize(480, 260);
    picker.show();
    test::settle();
    picker.toggleFold(SensorGroup::cpu);
    EXPECT_EQ(picker.chevronAngle(SensorGroup::cpu), 0);
    EXPECT_EQ(picker.sectionWidget(SensorGroup::gpu)->graphicsEffect(), nullptr);
    for (std::size_t i = 0; i < 9; ++i) {
        picker.toggle(all[i].key);
    }
    ASSERT_TRUE(picker.capped());
    EXPECT_EQ(picker.capNote()->graphicsEffect(), nullptr);
    EXPECT_TRUE(nothingMoves(picker));
}
