// That a widget's kept answer to "seen whole?" follows every change of the widgets around it made between
// two frames, in both directions, and where it stands in its window with it.
#include "Norlo/GUI/Kit/WholeSight.h"

#include <functional>

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/X11FrameWindow.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

namespace norlo {
namespace {

// A window holding a scroll area whose content holds a panel at (10, 10) that holds the owner at (20, 10),
// 120 × 24; a sibling of the owner (`below`, stacked beneath it), a hidden one above it (`above`), and a
// sibling of the panel stacked above it, left of the owner (`aside`).
struct Scene {
    QWidget window;
    QScrollArea* scroll = new QScrollArea(&window);
    QWidget* content = new QWidget;
    QWidget* panel = new QWidget(content);
    QWidget* below = new QWidget(panel);
    QWidget* owner = new QWidget(panel);
    QWidget* above = new QWidget(panel);
    QWidget* aside = new QWidget(content);
    Scene() {
        window.resize(400, 300);
        scroll->setGeometry(0, 0, 400, 300);
        content->resize(360, 900);
        scroll->setWidget(content);
        panel->setGeometry(10, 10, 200, 60);
        below->setGeometry(0, 0, 60, 60);
        owner->setGeometry(20, 10, 120, 24);
        above->setGeometry(100, 0, 50, 20);
        above->hide();
        aside->setGeometry(0, 0, 25, 60);
    }
};

TEST(WholeSightTest, TheKeptAnswerFollowsEveryChangeBetweenTwoFrames) {
    test::WindowFixture f;
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        bool whole; // after the change
    };
    const Case cases[] = {
        {"a sibling raised over it", [](Scene& s) { s.below->raise(); }, false},
        {"a hidden sibling above shown", [](Scene& s) { s.above->show(); }, false},
        {"a sibling beneath moved", [](Scene& s) { s.below->move(5, 0); }, true},
        {"a sibling added over it",
         [](Scene& s) {
             auto* added = new QWidget(s.panel);
             added->setGeometry(30, 15, 10, 10);
             added->show();
         },
         false},
        {"a parent's sibling moved over it", [](Scene& s) { s.aside->move(10, 25); }, false},
        {"a parent's sibling resized over it", [](Scene& s) { s.aside->resize(40, 60); }, false},
        {"a child of its own shown", [](Scene& s) { (new QWidget(s.owner))->show(); }, false},
        {"its parent shrunk to cut it off", [](Scene& s) { s.panel->resize(100, 60); }, false},
        {"a parent scrolled to cut it off", [](Scene& s) { s.scroll->verticalScrollBar()->setValue(25); },
         false},
        {"a parent scrolled out of sight and back",
         [](Scene& s) {
             s.scroll->verticalScrollBar()->setValue(400);
             s.scroll->verticalScrollBar()->setValue(0);
         },
         true},
        {"a parent hidden", [](Scene& s) { s.panel->hide(); }, false},
        {"moved into another parent that cuts it off",
         [](Scene& s) {
             s.owner->setParent(s.aside);
             s.owner->setGeometry(10, 10, 120, 24);
             s.owner->show();
         },
         false},
        {"the window minimised, a sibling shown over it, restored",
         [](Scene& s) {
             s.window.showMinimized();
             test::deliverPending();
             s.above->show();
             s.window.showNormal();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        ASSERT_TRUE(test::showPainted(s.window));
        WholeSight sight(s.owner);
        ASSERT_TRUE(sight.showsWhole()) << "before the change";
        sight.origin();
        c.change(s);
        test::deliverPending();
        EXPECT_EQ(X11FrameWindow::showsWhole(s.owner), c.whole) << "the scene";
        EXPECT_EQ(sight.showsWhole(), c.whole);
        EXPECT_EQ(sight.origin(), s.owner->mapTo(&s.window, QPoint(0, 0)));
    }

    // Back to whole: the covering sibling hidden again, asked with the same part as before.
    Scene s;
    s.above->show();
    ASSERT_TRUE(test::showPainted(s.window));
    WholeSight sight(s.owner);
    const QRect right(80, 0, 40, 24);
    EXPECT_FALSE(sight.showsWhole(false, right));
    EXPECT_TRUE(sight.showsWhole(false, QRect(0, 0, 60, 24))) << "another part, beside the sibling";
    s.above->hide();
    EXPECT_TRUE(sight.showsWhole(false, right));
    (new QWidget(s.owner))->show();
    EXPECT_FALSE(sight.showsWhole(false, right)) << "a child of its own";
    EXPECT_TRUE(sight.showsWhole(true, right)) << "its children said to paint nothing";
}

} // namespace
} // namespace norlo
