/*
 * Drives the real control widgets with mouse and key events and checks what reaches the model,
 * what the fan service is told and what is drawn. A widget is built on the fixture's model, shown
 * so that its layout runs, then clicked, dragged or typed at; most checks read the model back.
 * Where a test demands that no fan is commanded, the service record is cleared after the setup, so
 * that calls made by the setup do not count. Pending layouts and deferred deletions need a settle
 * before sizes or child counts are read.
 */
#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/AutoPane.h"
#include "Norlo/GUI/Control/ConstantPane.h"
#include "Norlo/GUI/Control/ControlText.h"
#include "Norlo/GUI/Control/ModePicker.h"
#include "Norlo/GUI/Control/ModePickerGeometry.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Control/PresetChips.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/Norlo/GUI/Control/ControlTestSupport.h"

using namespace norlo;
using Mode = SheetModel::Mode;

namespace {

// The order of the members matters. The language is set before the harness and the model are
// built, the model's initialiser uses the harness above it, and destruction in reverse order ends
// the model before the harness that made it.
struct ControlWidgetsFixture {
    test::LanguageGuard english{"en"};
    test::ModelHarness harness;
    std::unique_ptr<SheetModel> model = harness.make();
};

} // namespace

TEST(ModePickerWidget, ASegmentClickOnlyChoosesTheMode) {
    ControlWidgetsFixture f;
    f.model->setGlobalMode(Mode::automatic);
    const auto appliedBefore = f.model->appliedMode();
    f.harness.service->clearRecord();
    ModePicker picker(*f.model, Theme::dark());
    test::showAt(picker, {308, 38});
    EXPECT_DOUBLE_EQ(picker.highlightIndex(), 0);

    // Without a position QTest clicks the widget's centre. The highlight is read straight after
    // the click with no settle between, so highlightIndex() must already name the new segment.
    QTest::mouseClick(picker.segment(1), Qt::LeftButton);
    EXPECT_EQ(f.model->mode(), Mode::constant);
    EXPECT_TRUE(f.harness.service->calls().empty()) << "the picker commands no fan";
    EXPECT_EQ(f.model->appliedMode(), appliedBefore);
    EXPECT_DOUBLE_EQ(picker.highlightIndex(), 1);
    EXPECT_TRUE(picker.segment(1)->isSelected());
    EXPECT_FALSE(picker.segment(0)->isSelected());

    // A change made elsewhere moves the highlight without a click: probe its fill.
    f.model->setMode(Mode::sensor);
    EXPECT_DOUBLE_EQ(picker.highlightIndex(), 2);
    const QColor highlight = test::over(Theme::dark().accentSoft, Theme::dark().well);
    // At 308 wide the third highlight starts at x = 204 and the first at 4. Probing 3 inside both
    // shows that the fill has arrived at one and left bare background at the other.
    EXPECT_TRUE(test::near(test::pixel(picker, {204 + 3, 6}), highlight));
    EXPECT_TRUE(test::near(test::pixel(picker, {4 + 3, 6}), Theme::dark().well));
}

TEST(PresetChipsWidget, ChipsApplyTheirPresetAndShowTheChoice) {
    ControlWidgetsFixture f;
    CustomPreset mine;
    mine.id = Uuid::random();
    mine.name = "Quiet desk";
    mine.base = FanPreset::max;
    f.harness.settings->setCustomPresets({mine});

    // The last flag selects the compact form: the same model and settings then give the four
    // built-in chips alone, without the custom one stored above.
    PresetChips compact(*f.model, *f.harness.settings, Theme::light(), false, true);
    EXPECT_EQ(compact.chips().size(), 4U) << "compact leaves custom presets out";

    PresetChips chips(*f.model, *f.harness.settings, Theme::light(), false, false);
    test::showAt(chips, {340, chips.heightForWidth(340)});
    ASSERT_EQ(chips.chips().size(), 5U);
    EXPECT_EQ(chips.chips()[0]->name(), "Silent");
    EXPECT_EQ(chips.chips()[3]->name(), "Max");
    EXPECT_EQ(chips.chips()[4]->name(), "Quiet desk");
    // 340 wide: two columns of 166.
    EXPECT_EQ(chips.chips()[1]->geometry().left(), 174);
    EXPECT_EQ(chips.chips()[0]->width(), 166);

    QTest::mouseClick(chips.chips()[2], Qt::LeftButton);
    EXPECT_EQ(f.model->preset(), FanPreset::cool);
    EXPECT_FALSE(f.model->customPreset());
    for (std::size_t i = 0; i < chips.chips().size(); ++i) {
        EXPECT_EQ(chips.chips()[i]->isChosen(), i == 2) << i;
    }
    EXPECT_EQ(chips.chips()[2]->accessibleName(), "Cool preset, selected");
    // The chosen fill under the chip's top edge, the unchosen chip's own background beside it.
    const QColor window = chips.palette().color(QPalette::Window);
    const QRect cool = chips.chips()[2]->geometry();
    const QRect max = chips.chips()[3]->geometry();
    EXPECT_TRUE(test::near(test::pixel(chips, cool.topLeft() + QPoint(30, 3)),
                           test::over(chosenChipFill(false), window)));
    EXPECT_TRUE(test::near(test::pixel(chips, max.topLeft() + QPoint(30, 3)),
                           test::over(Theme::light().chipBg, window)));

    QTest::mouseClick(chips.chips()[4], Qt::LeftButton);
    ASSERT_TRUE(f.model->customPreset());
    EXPECT_EQ(f.model->customPreset()->id, mine.id);
    // Built-in and custom choice exclude each other: taking one empties the other. The custom
    // preset is based on Max, yet the Max chip must not light up.
    EXPECT_FALSE(f.model->preset());
    EXPECT_TRUE(chips.chips()[4]->isChosen());
    EXPECT_FALSE(chips.chips()[3]->isChosen());

    // A preset added to the settings shows up as a chip.
    CustomPreset second = mine;
    second.id = Uuid::random();
    second.name = "Render";
    f.harness.settings->setCustomPresets({mine, second});
    // Delivers posted events and deferred deletions first, so that the count is taken after the
    // row has caught up with the settings.
    test::settle();
    EXPECT_EQ(chips.chips().size(), 6U);
}

TEST(ConstantPaneWidget, SliderDragsAndStepsOnAFiveHundredPointTrack) {
    ControlWidgetsFixture f;
    // The speeds expected below hold for a range of 1200 to 6200 alone, so another range stops the
    // test here.
    ASSERT_EQ(f.model->grid().hardwareMin, 1200);
    ASSERT_EQ(f.model->grid().rpmMax, 6200);
    CapsuleSlider slider(*f.model, Theme::dark(), true);
    test::showAt(slider, {500, 36});
    f.harness.service->clearRecord();

    // 250 of 500 is half the span: 1200 + 0.5 * 5000 = 3700.
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, {250, 18});
    EXPECT_EQ(f.model->constRpm(), 3700);
    EXPECT_DOUBLE_EQ(slider.shownFill(), 0.5);
    test::drag(&slider, {250, 18}, {{400, 18}, {499, 18}});
    // 499 is 499/500 of the range: 6,190, within 10 of the top.
    EXPECT_EQ(f.model->constRpm(), 6200);
    // The pointer leaves the track on the left: -40 / 500 = -0.08 would mean 800 RPM, and the
    // model holds it at 1200.
    test::drag(&slider, {250, 18}, {{-40, 18}});
    EXPECT_EQ(f.model->constRpm(), 1200);
    EXPECT_DOUBLE_EQ(slider.shownFill(), 0);
    EXPECT_TRUE(f.harness.service->calls().empty()) << "the constant pane writes no fan";

    // Steps of 100 RPM, limited to the range.
    f.model->setConstRpmValue(1260);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_EQ(f.model->constRpm(), 1200);
    f.model->setConstRpmValue(6140);
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(f.model->constRpm(), 6200);
    EXPECT_EQ(slider.accessibleName(), "Target speed 6,200 RPM");

    // An automatic speed below the range puts the marker at the left edge, above it at the right.
    f.model->setConstRpmValue(3000);
    // With no width the position is 0 / 0 and has no fraction. The 3000 set above differs from
    // both ends of the range, so a press taken as either end would show.
    slider.resize(0, 36);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, {0, 18});
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, {0, 18});
    EXPECT_EQ(f.model->constRpm(), 3000) << "a slider with no width hands nothing to the model";
}

TEST(AutoPaneWidget, TakeControlOnlyChoosesSensorBased) {
    ControlWidgetsFixture f;
    f.model->setGlobalMode(Mode::automatic);
    f.harness.service->clearRecord();
    const auto applied = f.model->appliedMode();
    AutoPane pane(*f.model, Theme::dark());
    test::showAt(pane, {600, 400});
    EXPECT_EQ(pane.speedText(), QString::fromStdString(formatRPM(f.model->autoRpm())));
    QTest::mouseClick(pane.takeControlButton(), Qt::LeftButton);
    EXPECT_EQ(f.model->mode(), Mode::sensor);
    EXPECT_EQ(f.model->appliedMode(), applied);
    EXPECT_TRUE(f.harness.service->calls().empty());

    // The figure is rounded to a whole RPM before it is put into the sentence.
    EXPECT_EQ(ReleaseBandNote::text(1199.5), ReleaseBandNote::text(1200));
    EXPECT_EQ(ReleaseBandNote::text(1200),
              "In the grey band under 1,200 RPM Norlo lets the system decide \u2014 the "
              "Mac may stop the fan until the curve rises.");
    ReleaseBandNote note(1200, Theme::dark());
    EXPECT_GT(note.heightForWidth(120), note.heightForWidth(600)) << "wraps onto as many lines as it needs";
}

// The pane's layout offers more width than its sentences take: each answers with the height of the lines
// it wraps to at its own maximum width, so the longer German warning keeps its third line.
TEST(AutoPaneWidget, EverySentenceAsksForTheHeightOfAllItsLines) {
    for (const char* language : {"en", "de"}) {
        ControlWidgetsFixture f;
        test::LanguageGuard chosen(language); // after the fixture's own English
        f.model->setGlobalMode(Mode::automatic);
        AutoPane pane(*f.model, Theme::dark());
        test::showAt(pane, {600, 400});
        // Counts the labels that were really compared; without it the test would pass if the
        // filter below skipped them all.
        int capped = 0;
        for (QLabel* label : pane.findChildren<QLabel*>()) {
            if (!label->wordWrap() || label->maximumWidth() >= 600) {
                continue;
            }
            ++capped;
            // A plain QLabel would answer for the 600 it is offered, count fewer lines than it
            // wraps to at its maximum width, and be given too little height.
            EXPECT_EQ(label->heightForWidth(600), label->heightForWidth(label->maximumWidth()))
                << language << ": " << label->text().toStdString();
        }
        EXPECT_GE(capped, 2) << language;
    }
}

// The fill's gradient runs across the fill: a half fill ends in wheat, as a full one does.
TEST(ConstantPaneWidget, TheFillEndsInWheatAtAnySpeed) {
    ControlWidgetsFixture f;
    CapsuleSlider slider(*f.model, Theme::dark(), true);
    test::showAt(slider, {500, 36});
    const QColor wheat = Theme::rgb(228, 179, 99);
    for (double rpm : {3700.0, 6200.0}) {
        f.model->setConstRpmValue(rpm);
        test::settle();
        const QImage image = slider.grab().toImage();
        // Just inside the fill's rounded end, on its middle line.
        const int end = static_cast<int>(slider.shownFill() * 500);
        const QColor c = image.pixelColor(end - 16, 18);
        EXPECT_NEAR(c.red(), wheat.red(), 14) << rpm;
        EXPECT_NEAR(c.green(), wheat.green(), 14) << rpm;
        EXPECT_NEAR(c.blue(), wheat.blue(), 24) << rpm;
    }
}

// A sentence that prints a live figure changes every second: in its box the new text relays out nothing
// around it while the label keeps its shape, and a text that needs another line still grows the box.
TEST(SteadyLabelBox, ANewTextRelaysOutTheWindowOnlyWhenTheLabelChangesShape) {
    // Counts the layout requests that reach the window. The filter returns false so that the
    // window still handles them, and it is declared before the window so that it outlives it.
    struct LayoutRequests : QObject {
        int seen = 0;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override {
            seen += event->type() == QEvent::LayoutRequest ? 1 : 0;
            return false;
        }
    } requests;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* box = new SteadyLabelBox(
        wrappedLabel("At 61.2 \u00b0C the target is 2,400 RPM.", Fonts::system(13), Qt::black, nullptr),
        &window);
    column->addWidget(box);
    // The stretch takes the spare height, which leaves the box at the height its text needs and
    // gives it room to grow.
    column->addStretch(1);
    window.resize(320, 200);
    window.show();
    test::settle();
    const int oneLine = box->height();
    // Installed after the first layout has settled, so the requests from showing the window are
    // not counted.
    window.installEventFilter(&requests);

    box->setText("At 61.3 \u00b0C the target is 2,410 RPM.");
    test::settle();
    EXPECT_EQ(box->label()->text(), "At 61.3 \u00b0C the target is 2,410 RPM.");
    EXPECT_EQ(requests.seen, 0) << "the same shape relaid out the window";

    box->setText("At 61.3 \u00b0C the curve asks for less than the fan's minimum, so the system has the fan "
                 "and may stop it until the curve rises.");
    test::settle();
    EXPECT_GT(requests.seen, 0);
    EXPECT_GT(box->height(), oneLine) << "the box grew with its lines";
    // The label has to fill the box after growing too, or its new lines would be cut off.
    EXPECT_EQ(box->label()->geometry(), box->rect());
}
