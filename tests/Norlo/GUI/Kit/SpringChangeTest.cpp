/*
 * Checks that a widget's height moves on a spring when its content changes, and jumps when motion
 * is reduced. The spring holds the box by its height limits, and gives them back once at rest. The
 * tests step it by hand.
 */
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/SpringChange.h"

using namespace norlo;

namespace {

// A column of 30-point rows.
struct Column {
    // Declared first because the box is built as its child; Qt's parent ownership then frees the
    // box, layout and rows.
    QWidget window;
    QWidget* box = new QWidget(&window);
    QVBoxLayout* layout = new QVBoxLayout(box);

    explicit Column(int rows) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < rows; ++i) {
            add();
        }
        // The window has no layout of its own, so the box is sized by hand: two rows give 60.
        box->setGeometry(0, 0, 200, box->sizeHint().height());
        window.resize(200, 400);
        window.show();
    }
    void add() {
        auto* row = new QWidget;
        row->setFixedHeight(30);
        layout->addWidget(row);
    }
    // Deleting the widget also takes its item out of the layout. Needs at least one row, as itemAt
    // gives null for -1.
    void removeLast() { delete layout->itemAt(layout->count() - 1)->widget(); }
};

TEST(SpringChangeTest, HeightFollowsTheSpringFromTheOldContentToTheNew) {
    struct Case {
        const char* what;
        int rows;
        bool grow;
        int from;
        int to;
    };
    for (Case c : {Case{"unfold", 2, true, 60, 90}, Case{"remove a row", 3, false, 90, 60}}) {
        ReduceMotionOverride motion(false);
        Column column(c.rows);
        HeightSpring* spring = HeightSpring::of(column.box);
        spring->change([&] { c.grow ? column.add() : column.removeLast(); });
        EXPECT_TRUE(spring->isMoving()) << c.what;
        EXPECT_EQ(column.box->maximumHeight(), c.from) << c.what << ": held where it was";
        // The changed row count reaches the layout through posted events, so the target is checked
        // only after they have run.
        QCoreApplication::processEvents();
        EXPECT_EQ(spring->spring().target(), c.to) << c.what;

        spring->spring().advance(0.15);
        const int mid = column.box->maximumHeight();
        // From 60 to 90, the height must have moved more than 15 but less than 30, so it lies
        // between 76 and 89.
        EXPECT_GT(std::abs(mid - c.from), std::abs(c.to - c.from) / 2) << c.what << ": most of the way";
        EXPECT_LT(std::abs(mid - c.from), std::abs(c.to - c.from)) << c.what;

        // The cap of 200 steps, about 3.3 seconds of spring time, makes a spring that never rests
        // fail instead of hang.
        for (int i = 0; i < 200 && spring->isMoving(); ++i) {
            spring->spring().advance(1.0 / 60);
        }
        EXPECT_FALSE(spring->isMoving()) << c.what;
        EXPECT_EQ(column.box->maximumHeight(), QWIDGETSIZE_MAX) << c.what << ": its own limits back";
        EXPECT_EQ(column.box->minimumHeight(), 0) << c.what;
        EXPECT_EQ(column.box->sizeHint().height(), c.to) << c.what;
    }
}

TEST(SpringChangeTest, ReduceMotionAppliesTheChangeAtOnce) {
    ReduceMotionOverride motion(true);
    Column column(2);
    bool ran = false;
    changeInsideSpring(column.box, [&] {
        column.add();
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(HeightSpring::of(column.box)->isMoving());
    // Qt's default maximum, so no height limit is left on the box.
    EXPECT_EQ(column.box->maximumHeight(), QWIDGETSIZE_MAX);
}

} // namespace
