// The settings screen's small controls: segmented row, switch, row, badge and copy button.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Settings/CopyButton.h"
#include "Norlo/GUI/Settings/SettingsRow.h"
#include "Norlo/GUI/Settings/ThemedSwitch.h"

using namespace norlo;

TEST(SegmentedRowTest, GeometryFromLabelSizes) {
    struct Case {
        std::vector<double> widths;
        double minWidth;
        std::vector<QRectF> rects;
        QSizeF size;
    } cases[] = {
        {{}, 58, {}, {6, 6}},
        {{20, 30}, 58, {{3, 3, 82, 27}, {88, 3, 82, 27}}, {173, 33}},
        // A label wider than the minimum widens its own segment only.
        {{20, 100, 30}, 58, {{3, 3, 82, 27}, {88, 3, 124, 27}, {215, 3, 82, 27}}, {300, 33}},
        {{10}, 0, {{3, 3, 34, 27}}, {40, 33}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SegmentedLayout::segmentRects(c.widths, 15, c.minWidth), c.rects);
        EXPECT_EQ(SegmentedLayout::size(c.widths, 15, c.minWidth), c.size);
    }
    const auto rects = SegmentedLayout::segmentRects({20, 30}, 15, 58);
    for (int index : {-1, 2, 99}) {
        EXPECT_EQ(SegmentedLayout::pillRect(rects, index), std::nullopt) << index;
    }
    EXPECT_EQ(SegmentedLayout::pillRect(rects, 1), rects[1]);
}

TEST(SegmentedRowTest, TapsReportTheirIndexAndThePillFollowsTheCaller) {
    std::vector<int> taps;
    SegmentedRow row({"System", "Dark", "Light"}, 58, -1, [&](int i) { taps.push_back(i); });
    row.show();
    // Out of range: no pill, and every segment still reports its own index.
    EXPECT_EQ(row.shownPillRect(), std::nullopt);
    for (int i = 0; i < 3; ++i) {
        // Near the segment's edge, away from its glyphs.
        const QRectF r = row.segmentRects()[std::size_t(i)];
        QTest::mouseClick(row.segmentButton(i), Qt::LeftButton, {}, QPoint(3, int(r.height() / 2)));
    }
    EXPECT_EQ(taps, (std::vector<int>{0, 1, 2}));
    // The row never moves the pill by itself.
    EXPECT_EQ(row.selectedIndex(), -1);

    row.setSelectedIndex(1);
    EXPECT_EQ(row.shownPillRect(), row.segmentRects()[1]); // reduce motion: at once
    taps.clear();
    QTest::mouseClick(row.segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(taps, (std::vector<int>{1})); // the chosen segment reports again
    EXPECT_EQ(row.segmentButton(2)->accessibleName(), "Light");
}

TEST(SegmentedRowTest, PillTravelsWithMotion) {
    ReduceMotionOverride motion(false);
    SegmentedRow row({"A", "B", "C"}, 58, 0, nullptr);
    row.show();
    row.setSelectedIndex(2);
    auto midway = row.shownPillRect();
    ASSERT_TRUE(midway);
    EXPECT_NE(*midway, row.segmentRects()[2]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.shownPillRect() == row.segmentRects()[2]; }, 20000));
}

namespace {

// A segmented row between two buttons in a shown, active window, its caller storing each choice as a
// setting would.
struct SegmentedWindow {
    QWidget window;
    QPushButton* before = new QPushButton("Before", &window);
    SegmentedRow* row;
    QPushButton* after;
    std::vector<int> chosen;

    explicit SegmentedWindow(int selected) {
        row = new SegmentedRow(
            {"1m", "5m", "15m", "1h"}, 48, selected,
            [this](int i) {
                chosen.push_back(i);
                row->setSelectedIndex(i);
            },
            &window);
        after = new QPushButton("After", &window);
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(row);
        layout->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
};

// Pixels of the accent near a colour, where two renderings of a segment differ.
int ringPixels(const QImage& plain, const QImage& ringed, const QColor& accent) {
    int count = 0;
    for (int y = 0; y < ringed.height(); ++y) {
        for (int x = 0; x < ringed.width(); ++x) {
            const QColor c = ringed.pixelColor(x, y);
            if (ringed.pixel(x, y) != plain.pixel(x, y) && std::abs(c.red() - accent.red()) +
                                                                   std::abs(c.green() - accent.green()) +
                                                                   std::abs(c.blue() - accent.blue()) <
                                                               80) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

// The row is one Tab stop, the chosen segment; the arrows, Home and End choose what they reach and the
// focus follows the choice, ringed as the keyboard's.
TEST(SegmentedRowTest, OneTabStopWalkedWithTheArrows) {
    SegmentedWindow w(1);
    w.before->setFocus(Qt::TabFocusReason);
    SegmentedWindow::key(Qt::Key_Tab);
    EXPECT_EQ(w.focused(), w.row->segmentButton(1));
    SegmentedWindow::key(Qt::Key_Tab);
    EXPECT_EQ(w.focused(), w.after);
    SegmentedWindow::key(Qt::Key_Backtab);
    EXPECT_EQ(w.focused(), w.row->segmentButton(1));

    struct Step {
        int key;
        int selected;
    };
    const Step steps[] = {
        {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 3}, // stops at the last
        {Qt::Key_Left, 2},  {Qt::Key_Home, 0},  {Qt::Key_Left, 0},  // and at the first
        {Qt::Key_End, 3},
    };
    for (const Step& s : steps) {
        SegmentedWindow::key(s.key);
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        EXPECT_EQ(w.row->selectedIndex(), s.selected);
        EXPECT_EQ(w.focused(), w.row->segmentButton(s.selected));
        EXPECT_TRUE(hasKeyboardFocus(w.focused()));
    }
    // A key that reaches the chosen segment again chooses nothing.
    EXPECT_EQ(w.chosen, (std::vector<int>{2, 3, 2, 0, 3}));
    // Up, Down and modified arrows are not the row's: they neither choose nor move the focus.
    for (auto [key, modifiers] :
         {std::pair{Qt::Key_Up, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::NoModifier},
          std::pair{Qt::Key_Left, Qt::ControlModifier}}) {
        SegmentedWindow::key(key, modifiers);
        EXPECT_EQ(w.row->selectedIndex(), 3);
        EXPECT_EQ(w.focused(), w.row->segmentButton(3));
    }
    // Tab out and back lands on the segment now chosen.
    SegmentedWindow::key(Qt::Key_Backtab);
    EXPECT_EQ(w.focused(), w.before);
    SegmentedWindow::key(Qt::Key_Tab);
    EXPECT_EQ(w.focused(), w.row->segmentButton(3));

    // A click on another segment while the row has the focus takes the focus with the choice, without
    // the keyboard's ring.
    QTest::mouseClick(w.row->segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(w.row->selectedIndex(), 1);
    EXPECT_EQ(w.focused(), w.row->segmentButton(1));
    EXPECT_FALSE(hasKeyboardFocus(w.focused()));
}

// A view that moved the row's stop in the window's Tab order keeps it there whichever segment is chosen.
TEST(SegmentedRowTest, TheStopKeepsItsPlaceInTheTabOrder) {
    SegmentedWindow w(0);
    // After the second button, as a view built in another order puts it.
    QWidget::setTabOrder(w.after, w.row->segmentButton(0));
    w.row->setSelectedIndex(2);
    w.after->setFocus(Qt::TabFocusReason);
    SegmentedWindow::key(Qt::Key_Tab);
    EXPECT_EQ(w.focused(), w.row->segmentButton(2));
    SegmentedWindow::key(Qt::Key_Tab);
    EXPECT_EQ(w.focused(), w.before);
}

// With nothing chosen the first segment is the stop, and Space chooses it.
TEST(SegmentedRowTest, WithNothingChosenTheFirstSegmentIsTheStop) {
    SegmentedWindow w(-1);
    w.before->setFocus(Qt::TabFocusReason);
    SegmentedWindow::key(Qt::Key_Tab);
    EXPECT_EQ(w.focused(), w.row->segmentButton(0));
    EXPECT_EQ(w.row->selectedIndex(), -1); // reaching it chooses nothing
    SegmentedWindow::key(Qt::Key_Space);
    EXPECT_EQ(w.row->selectedIndex(), 0);
    EXPECT_EQ(w.chosen, (std::vector<int>{0}));
}

// The keyboard's ring shows round the focused segment only when the keyboard brought the focus there.
TEST(SegmentedRowTest, TheRingShowsForTheKeyboardOnly) {
    SegmentedWindow w(1);
    w.row->setTheme(Theme::light());
    QWidget* segment = w.row->segmentButton(1);
    const QImage plain = segment->grab().toImage();
    segment->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(ringPixels(plain, segment->grab().toImage(), Theme::light().accent), 0);
    w.before->setFocus(Qt::TabFocusReason);
    SegmentedWindow::key(Qt::Key_Tab);
    ASSERT_EQ(w.focused(), segment);
    EXPECT_GT(ringPixels(plain, segment->grab().toImage(), Theme::light().accent), 40);
}

// A screen reader hears the row as a group of choices under its name, the chosen one checked; pressing
// a choice chooses it.
TEST(SegmentedRowTest, ScreenReadersHearAGroupOfChoices) {
    SegmentedWindow w(1);
    w.row->setAccessibleName("Range");
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(w.row);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Range");
    ASSERT_EQ(group->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* choice = group->child(i);
        EXPECT_EQ(choice->role(), QAccessible::RadioButton) << i;
        EXPECT_EQ(choice->state().checked, i == 1) << i;
    }
    EXPECT_EQ(group->child(2)->text(QAccessible::Name), "15m");
    QAccessibleInterface* last = QAccessible::queryAccessibleInterface(w.row->segmentButton(3));
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.row->selectedIndex(), 3);
    EXPECT_TRUE(last->state().checked);
    EXPECT_FALSE(group->child(1)->state().checked);
}

TEST(ThemedSwitchTest, FlipsOnATapAnywhereInTheCapsule) {
    ThemedSwitch toggle(false);
    toggle.show();
    EXPECT_EQ(toggle.size(), QSize(44, 26));
    QSignalSpy clicks(&toggle, &QAbstractButton::clicked);
    // On the track far from the knob, then on the knob, then outside the rounded end.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(36, 13));
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 1);
    EXPECT_EQ(ThemedSwitch::knobRect(1), QRectF(21, 3, 20, 20));
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(31, 13));
    EXPECT_FALSE(toggle.isChecked());
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(clicks.count(), 2);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->state().checked); // heard as the check box's state, not as a text

    // A value set by the model slides the knob the same way, without a click.
    toggle.setChecked(true);
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 1);
    EXPECT_TRUE(face->state().checked);
    EXPECT_EQ(clicks.count(), 2);

    // Colours: the track takes the accent when on.
    toggle.setTheme(Theme::light());
    QImage on = toggle.grab().toImage();
    EXPECT_EQ(on.pixelColor(8, 13).rgb(), Theme::light().accent.rgb());
}

TEST(SettingsRowTest, HeightsNotesAndBadges) {
    const int titleHeight = SettingsRow("Title", std::nullopt, false, nullptr)
                                .labelColumn()
                                ->findChildren<QLabel*>()
                                .at(0)
                                ->sizeHint()
                                .height();
    struct Case {
        bool divided;
        int controlHeight;
        int expected;
    } cases[] = {
        {false, 10, std::max(titleHeight, 10) + 28},
        {true, 10, std::max(titleHeight, 10) + 29},
        {false, 26, std::max(titleHeight, 26) + 28},
        {true, 40, 40 + 29},
    };
    for (const auto& c : cases) {
        auto* control = new QWidget;
        control->setFixedSize(30, c.controlHeight);
        SettingsRow row("Title", std::nullopt, c.divided, control);
        row.resize(500, row.sizeHint().height());
        row.show();
        EXPECT_EQ(row.sizeHint().height(), c.expected) << c.controlHeight << c.divided;
    }

    // A long note wraps and is never cut: the row grows with it, and the control stays centred.
    auto* control = new QWidget;
    control->setFixedSize(44, 26);
    const QString note = QString("A rather long explanation of a setting. ").repeated(8);
    SettingsRow row("Title", note, false, control);
    row.resize(400, row.heightForWidth(400));
    row.show();
    QApplication::processEvents();
    auto* noteLabel = row.labelColumn()->findChildren<QLabel*>().at(1);
    EXPECT_GT(noteLabel->height(), 3 * QFontMetrics(noteLabel->font()).height());
    EXPECT_GE(noteLabel->height(), noteLabel->heightForWidth(noteLabel->width()));
    EXPECT_NEAR(control->geometry().center().y(), row.labelColumn()->geometry().center().y(), 1);

    // Badge: 16 tall, its width following its text, 7 after the title.
    row.setBadge(QString("SET UP"));
    QApplication::processEvents();
    auto* badge = row.findChild<SettingsBadge*>();
    ASSERT_TRUE(badge && badge->isVisible());
    EXPECT_EQ(badge->height(), 16);
    auto* title = row.labelColumn()->findChildren<QLabel*>().at(0);
    EXPECT_EQ(badge->x() - title->geometry().right() - 1, 7);
    const int shortWidth = badge->sizeHint().width();
    row.setBadge(QString("NOT ANSWERING"));
    EXPECT_GT(badge->sizeHint().width(), shortWidth);
    row.setBadge(std::nullopt);
    EXPECT_EQ(row.badge(), std::nullopt);
}

TEST(SettingsRowTest, AttentionTintsAndMarksTheRow) {
    auto* control = new QWidget;
    control->setFixedSize(44, 26);
    SettingsRow row("Privileged helper", QString("Not installed."), true, control);
    row.setTheme(Theme::dark());
    row.resize(400, row.heightForWidth(400));
    row.show();
    QImage plain = row.grab().toImage();
    row.setAttention(true);
    EXPECT_DOUBLE_EQ(row.attentionLevel(), 1);
    QImage marked = row.grab().toImage();
    const QColor accent = Theme::dark().accent;
    EXPECT_EQ(marked.pixelColor(1, 10).rgb(), accent.rgb());                    // the 3-point bar
    EXPECT_NE(marked.pixelColor(200, 4).rgb(), plain.pixelColor(200, 4).rgb()); // the tint
    EXPECT_EQ(marked.pixelColor(200, row.height() - 1).rgb(), marked.pixelColor(5, row.height() - 1).rgb());
    row.setAttention(false);
    EXPECT_DOUBLE_EQ(row.attentionLevel(), 0);
    EXPECT_EQ(row.grab().toImage(), plain);
}

TEST(CopyButtonTest, EveryPressReplacesTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* mime = new QMimeData;
    mime->setHtml("<b>old</b>");
    mime->setText("old");
    clipboard->setMimeData(mime);
    CopyButton copy("norlo boost --for 5s", "Copy");
    copy.show();
    QTest::mouseClick(&copy, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), "norlo boost --for 5s");
    EXPECT_FALSE(clipboard->mimeData()->hasHtml());
    clipboard->setText("something else");
    QTest::mouseClick(&copy, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), "norlo boost --for 5s");
    EXPECT_EQ(copy.text(), "Copy");
}
