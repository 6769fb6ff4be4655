// Choosing the appearance on the settings screen of a shown window from the keyboard: the window takes the
// new colours and the keyboard stays on the control that chose them.
#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

namespace {

// Searches by accessible name among the rows not hidden below root, so a row on a hidden page is
// passed over; gives null when none matches, which callers must check.
SegmentedRow* appearanceRow(QWidget& root) {
    for (auto* row : root.findChildren<SegmentedRow*>()) {
        if (row->isVisibleTo(&root) && row->accessibleName() == "Appearance") {
            return row;
        }
    }
    return nullptr;
}

// Sends the key to whichever widget holds the focus at that moment, so successive calls follow the
// focus as it moves. It returns void because ASSERT_NE needs that.
void keyOnFocused(int key) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key(key));
    test::WindowFixture::settle();
}

} // namespace

TEST(AppearanceSwitchTest, TheKeyboardStaysOnTheAppearanceControl) {
    test::WindowFixture f;
    AppSettings& settings = *f.harness.settings;
    settings.setAppearance(Appearance::system);
    f.model->setWindowNav(SheetModel::WindowScreen::settings);
    AppWindowView view(*f.model, settings);
    ASSERT_TRUE(test::WindowFixture::showActive(view));
    SegmentedRow* row = appearanceRow(view);
    ASSERT_NE(row, nullptr);
    // Given as if by Tab, since the ring checked below depends on the focus reason.
    row->segmentButton(0)->setFocus(Qt::TabFocusReason);

    struct Step {
        int key;
        Appearance chosen;
        int segment;
    };
    // Each step starts where the last one ended: from segment 0, Right gives 1, Right 2, Home 0,
    // End 2.
    const Step steps[] = {
        {Qt::Key_Right, Appearance::dark, 1},
        {Qt::Key_Right, Appearance::light, 2},
        {Qt::Key_Home, Appearance::system, 0},
        {Qt::Key_End, Appearance::light, 2},
    };
    for (const Step& s : steps) {
        keyOnFocused(s.key);
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        EXPECT_EQ(settings.appearance(), s.chosen);
        // Looked up afresh after each key, so the checks hold even if the change of appearance
        // replaced the row.
        row = appearanceRow(view);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->selectedIndex(), s.segment);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, row->segmentButton(s.segment));
        EXPECT_TRUE(focused != nullptr && hasKeyboardFocus(focused)) << "the ring goes with it";
    }
}
