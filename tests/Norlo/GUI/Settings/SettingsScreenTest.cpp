#include <memory>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/ScreenContext.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Settings/SettingsScreen.h"
#include "Norlo/GUI/Settings/SettingsSection.h"
#include "Norlo/GUI/Settings/SettingsView.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

// In the window the settings column is exactly as tall as its rows need at the width it is given: the
// last card ends the scrolled page (no empty room below it) and every note is whole. Left to itself the
// scroll area sized the column to its minimum, each note wrapped at its narrowest, several hundred
// points taller than the rows.
TEST(SettingsScreenTest, TheColumnIsAsTallAsItsRowsNeed) {
    test::WindowFixture f;
    ScreenEnvironment environment;
    const ScreenContext context{*f.model, *f.harness.settings, environment};
    std::unique_ptr<QWidget> screen(makeSettingsScreen(context, nullptr));
    auto* scroll = qobject_cast<QScrollArea*>(screen.get());
    ASSERT_NE(scroll, nullptr);
    auto* view = qobject_cast<SettingsView*>(scroll->widget());
    ASSERT_NE(view, nullptr);
    screen->show();
    // The window's narrowest content, its usual one and a wide one; then back, as a person resizes.
    for (const QSize size : {QSize(784, 700), QSize(960, 700), QSize(1400, 700), QSize(560, 620)}) {
        screen->resize(size);
        test::WindowFixture::settle();
        const int width = scroll->viewport()->width();
        EXPECT_EQ(view->width(), width) << width;
        SettingsCard* last = view->sections().back()->card();
        const int lastBottom = last->mapTo(view, QPoint(0, last->height())).y();
        EXPECT_EQ(lastBottom, view->height()) << width << ": room below the last card";
        // Scrolled to the end, the last card meets the bottom of the screen.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        test::WindowFixture::settle();
        EXPECT_EQ(last->mapTo(scroll->viewport(), QPoint(0, last->height())).y(),
                  scroll->viewport()->height())
            << width;
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (label->isVisibleTo(view) && label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << width << ": " << label->text().toStdString();
            }
        }
    }
}
