#pragma once
// What a row of choices shows the keyboard and a screen reader once a choice is made: the chosen choice is
// the row's only Tab stop and holds the keyboard's focus, and the row is a named group of radio buttons,
// the chosen one checked.
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/PlainButtons.h"

namespace norlo::test {

inline void expectChosenStop(QWidget* row, const std::vector<QAbstractButton*>& choices, int chosen) {
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_FALSE(group->text(QAccessible::Name).isEmpty()) << "the group is spoken by its name";
    for (std::size_t i = 0; i < choices.size(); ++i) {
        SCOPED_TRACE(choices[i]->text().toStdString());
        const bool isChosen = static_cast<int>(i) == chosen;
        EXPECT_EQ((choices[i]->focusPolicy() & Qt::TabFocus) != 0, isChosen) << "one Tab stop, the chosen";
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(choices[i]);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::RadioButton);
        EXPECT_EQ(bool(face->state().checked), isChosen);
    }
    EXPECT_EQ(QApplication::focusWidget(), choices.at(static_cast<std::size_t>(chosen)));
    EXPECT_TRUE(hasKeyboardFocus(choices.at(static_cast<std::size_t>(chosen))));
}

} // namespace norlo::test
