#include "Norlo/GUI/Xray/InsideMacScreen.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Xray/ChassisSelectionModel.h"
#include "Norlo/GUI/Xray/XrayChipRow.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "Norlo/GUI/Xray/XraySchematic.h"
#include "tests/Norlo/GUI/Xray/XrayFixture.h"
#include "tests/support/ChoiceRows.h"

namespace norlo {
namespace {

TEST(InsideMacScreenTest, SubtitlesByFamilyAndFans) {
    struct Case {
        ChassisFamily family;
        int fans;
        const char* text;
    };
    const Case cases[] = {
        {ChassisFamily::laptop, 0, "no blowers fitted — heat leaves through the case"},
        {ChassisFamily::laptop, 1, "air in at the vent, out at the hinge"},
        {ChassisFamily::laptop, 2, "air in at the vents, out at the hinge"},
        {ChassisFamily::laptop, 3, "air in at the vents, out at the hinge"},
        {ChassisFamily::imacChin, 2, "air in at the bottom slot, out behind the panel"},
        {ChassisFamily::miniSection, 1, "air in under the front, out under the back"},
        {ChassisFamily::studioSection, 0, "air in through the base ring, out the back wall"},
        {ChassisFamily::neutral, 4, "air in at the base, out at the back"},
        {ChassisFamily::neutral, 0, "no blowers fitted — heat leaves through the case"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(InsideMacScreen::subtitle(k.family, k.fans), k.text) << toString(k.family) << k.fans;
    }
}

TEST(InsideMacScreenTest, PickerMarksTheResolvedFamilyAndPreviews) {
    test::XrayFixture fx(2);
    ChassisSelectionModel selection({true, std::nullopt});
    // An identifier no chassis rule knows resolves to the neutral family.
    InsideMacScreen screen(*fx.model, fx.settings(), selection, true, false, std::string("Nonsense9,9"));
    ASSERT_NE(screen.picker(), nullptr);
    EXPECT_EQ(screen.subtitleLabel(), nullptr);
    EXPECT_EQ(screen.family(), ChassisFamily::neutral);
    EXPECT_EQ(screen.picker()->marked(), 4);
    EXPECT_EQ(screen.picker()->chip(4)->text(), "Neutral");

    QTest::mouseClick(screen.picker()->chip(3), Qt::LeftButton);
    EXPECT_EQ(selection.preview(), ChassisFamily::studioSection);
    EXPECT_EQ(screen.family(), ChassisFamily::studioSection);
    EXPECT_EQ(screen.picker()->marked(), 3);
}

// A chassis of another shape makes the card taller or shorter; until the screen's layout has followed, the
// card keeps its old height for a turn of the event loop, and the header row must stay where it is in
// that turn too (it jumped for a frame, centred in the room the old height left).
TEST(InsideMacScreenTest, TheHeaderStaysPutWhileAnotherChassisTakesItsPlace) {
    test::XrayFixture fx(2);
    ChassisSelectionModel selection({true, std::nullopt});
    InsideMacScreen screen(*fx.model, fx.settings(), selection, true, false, std::string("Nonsense9,9"));
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.resize(960, 760);
    screen.show();
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(screen.picker(), nullptr);
    const auto headerTop = [&screen] { return screen.picker()->mapTo(&screen, QPoint(0, 0)).y(); };
    const int top = headerTop();
    for (int chip : {0, 1, 2, 3, 4, 2, 0}) {
        QTest::mouseClick(screen.picker()->chip(chip), Qt::LeftButton);
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::sendPostedEvents(); // one turn's worth of layout requests
            EXPECT_EQ(headerTop(), top) << "chip " << chip << ", turn " << turn;
        }
    }
}

TEST(InsideMacScreenTest, SubtitleAndAirflowControlFollowTheFans) {
    {
        test::XrayFixture fx(1);
        ChassisSelectionModel selection({false, ChassisFamily::laptop});
        InsideMacScreen screen(*fx.model, fx.settings(), selection, true, false, std::nullopt);
        ASSERT_NE(screen.subtitleLabel(), nullptr);
        EXPECT_EQ(screen.subtitleLabel()->text().toStdString(), "air in at the vent, out at the hinge");
        EXPECT_FALSE(screen.airflowControl()->isHidden());
    }
    {
        // A preview is never refused, even without fans; the control goes away.
        test::XrayFixture fx(0);
        ChassisSelectionModel selection({false, ChassisFamily::studioSection});
        InsideMacScreen screen(*fx.model, fx.settings(), selection, false, false, std::nullopt);
        EXPECT_EQ(screen.family(), ChassisFamily::studioSection);
        EXPECT_EQ(screen.subtitleLabel()->text().toStdString(),
                  "air in through the base ring, out the back wall");
        EXPECT_TRUE(screen.airflowControl()->isHidden());
    }
}

TEST(InsideMacScreenTest, AirflowControlSetsTheModelAtOnce) {
    test::XrayFixture fx(2);
    ChassisSelectionModel selection({false, std::nullopt});
    InsideMacScreen screen(*fx.model, fx.settings(), selection, true, false, std::nullopt);
    auto* control = screen.airflowControl();
    EXPECT_EQ(control->accessibleName().toStdString(), "Airflow detail");
    ASSERT_EQ(control->count(), 3);
    QTest::mouseClick(control->chip(0), Qt::LeftButton);
    EXPECT_EQ(fx.model->airflowMode(), SheetModel::AirflowMode::off);
    EXPECT_EQ(control->marked(), 0);
    QTest::mouseClick(control->chip(2), Qt::LeftButton);
    EXPECT_EQ(fx.model->airflowMode(), SheetModel::AirflowMode::advanced);
    // A change from elsewhere marks the control too.
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    EXPECT_EQ(control->marked(), 1);
}

// The airflow control and the chassis picker are one Tab stop each, walked with the arrows.
TEST(InsideMacScreenTest, ChipRowsAreOneTabStopWalkedWithTheArrows) {
    test::XrayFixture fx(2);
    ChassisSelectionModel selection({true, std::nullopt});
    InsideMacScreen screen(*fx.model, fx.settings(), selection, true, false, std::string("Nonsense9,9"));
    screen.resize(1000, 700);
    screen.show();
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    const auto chipsOf = [](XrayChipRow* row) {
        std::vector<QAbstractButton*> chips;
        for (int i = 0; i < row->count(); ++i) {
            chips.push_back(row->chip(i));
        }
        return chips;
    };
    struct Step {
        Qt::Key key;
        int marked;
    };
    XrayChipRow* airflow = screen.airflowControl();
    // Reached with Tab (the window's first Tab stop holds the window's own focus until then).
    airflow->chip(1)->clearFocus();
    airflow->chip(1)->setFocus(Qt::TabFocusReason);
    test::expectChosenStop(airflow, chipsOf(airflow), 1);
    for (const Step& s : {Step{Qt::Key_Right, 2}, Step{Qt::Key_Right, 2}, Step{Qt::Key_Home, 0}}) {
        QTest::keyClick(QApplication::focusWidget(), s.key);
        EXPECT_EQ(static_cast<int>(fx.model->airflowMode()), s.marked);
        test::expectChosenStop(airflow, chipsOf(airflow), s.marked);
    }
    XrayChipRow* picker = screen.picker();
    picker->chip(4)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(selection.preview(), ChassisFamily::studioSection);
    test::expectChosenStop(picker, chipsOf(picker), 3);
}

TEST(InsideMacScreenTest, DemoButtonSimulatesInTheChosenUnit) {
    test::XrayFixture fx(2);
    ChassisSelectionModel selection({false, std::nullopt});
    InsideMacScreen screen(*fx.model, fx.settings(), selection, true, true, std::nullopt);
    ASSERT_NE(screen.simulateButton(), nullptr);
    EXPECT_EQ(screen.simulateButton()->text().toStdString(), "Simulate 98°C");
    fx.settings().setTemperatureUnit(TemperatureUnit::fahrenheit);
    EXPECT_EQ(screen.simulateButton()->text().toStdString(), "Simulate 208°F");
}

// The demonstration's push button wears the window's keyboard ring, and no focus frame for a click.
TEST(InsideMacScreenTest, DemoButtonRingsForTheKeyboardOnly) {
    test::XrayFixture fx(2);
    ChassisSelectionModel selection({false, std::nullopt});
    InsideMacScreen screen(*fx.model, fx.settings(), selection, true, true, std::nullopt);
    screen.resize(1000, 800);
    screen.show();
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    QPushButton* demo = screen.simulateButton();
    const QPoint edge(1, demo->height() / 2);
    const QImage plain = demo->grab().toImage();
    demo->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(demo->grab().toImage(), plain) << "a focus look without the keyboard";
    screen.setFocus(Qt::OtherFocusReason);
    demo->setFocus(Qt::TabFocusReason);
    const QColor ringed = demo->grab().toImage().pixelColor(edge);
    const QColor accent = Theme::dark().accent;
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    EXPECT_LT(distance(ringed, accent) + 60, distance(plain.pixelColor(edge), accent));
    // Return presses it, as Space does.
    QTest::keyClick(demo, Qt::Key_Return);
    EXPECT_TRUE(fx.model->revertBannerVisible());
}

// A fan opened with a click while the keyboard was on the airflow control: Escape still ends the
// inspection, and the keyboard is back on the fan, without a ring.
TEST(InsideMacScreenTest, EscapeEndsAnInspectionTheMouseOpened) {
    test::XrayFixture fx(2);
    ChassisSelectionModel selection({false, std::nullopt});
    InsideMacScreen screen(*fx.model, fx.settings(), selection, true, false, std::nullopt);
    screen.resize(1000, 800);
    screen.show();
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    auto* schematic = screen.findChild<XraySchematic*>();
    ASSERT_NE(schematic, nullptr);
    ASSERT_NE(schematic->target(0), nullptr);
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    screen.airflowControl()->chip(1)->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(schematic->target(0), Qt::LeftButton);
    ASSERT_EQ(schematic->focusedFan(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(schematic->focusedFan().has_value());
    EXPECT_EQ(QApplication::focusWidget(), schematic->target(0));
    EXPECT_FALSE(hasKeyboardFocus(schematic->target(0)));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST(InsideMacScreenTest, RepaintsOfTheDrawingStayInsideIt) {
    // The air repaints a region of the drawing many times a second: neither the frame and card behind it
    // nor the screen may repaint with it, and the frame's corners stay over whatever the drawing adds.
    test::XrayFixture fx(2);
    ChassisSelectionModel selection({false, ChassisFamily::neutral});
    InsideMacScreen screen(*fx.model, fx.settings(), selection, true, false, std::nullopt);
    screen.resize(900, 700);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    XraySchematic* drawing = screen.schematic();
    ASSERT_NE(drawing, nullptr);
    ASSERT_TRUE(drawing->testAttribute(Qt::WA_OpaquePaintEvent));
    QWidget* frame = drawing->parentWidget();
    QWidget* card = frame->parentWidget();

    auto* added = new QWidget(drawing);
    added->setGeometry(0, 0, 40, 40);
    added->show();
    const auto stacked = drawing->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(stacked.isEmpty());
    EXPECT_NE(stacked.last(), added);
    EXPECT_TRUE(stacked.last()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QApplication::processEvents();

    PaintCounter counter;
    for (QObject* w : {static_cast<QObject*>(&screen), static_cast<QObject*>(card),
                       static_cast<QObject*>(frame), static_cast<QObject*>(drawing)}) {
        w->installEventFilter(&counter);
    }
    PaintCounter drawn;
    drawing->installEventFilter(&drawn);
    counter.paints = 0;
    drawing->update(QRect(60, 60, drawing->width() / 2, drawing->height() / 2));
    QApplication::processEvents();
    EXPECT_GT(drawn.paints, 0);
    EXPECT_EQ(counter.paints, drawn.paints); // the drawing's own, and nothing behind it
}

} // namespace
} // namespace norlo
