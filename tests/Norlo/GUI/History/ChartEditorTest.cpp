#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/Norlo/GUI/History/MouseInput.h"
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Norlo/GUI/History/CustomChartEditor.h"
#include "Norlo/GUI/History/HeatFlowCard.h"
#include "Norlo/GUI/History/HistoryCardGrid.h"
#include "Norlo/GUI/History/HistoryChartCard.h"
#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/History/SensorPicker.h"
#include "Norlo/GUI/History/TextButton.h"
#include "Norlo/GUI/History/TotalsCard.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/GlyphButton.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "support/HeldPulse.h"
#include "support/ImageDifference.h"
#include "support/LanguageGuard.h"
#include "support/ShownWindow.h"
#include "tests/Norlo/GUI/History/HistoryScreenFixture.h"
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QtGlobal>

using namespace norlo;

namespace {

std::vector<SensorReading> sensors() {
    return {{"CPU Performance Core 1", "TC1C", 61, true},
            {"CPU Performance Core 2", "TC2C", 64, true},
            {"GPU Cluster", "TG0D", 52, true}};
}

struct ChartEditorFixture : test::HistoryScreenFixture {
    ChartEditorFixture() : HistoryScreenFixture(sensors()) {}
    CustomChartEditor* editor() { return qobject_cast<CustomChartEditor*>(screen->editorSheet()); }
    // The charts a fresh settings store reads back from the file.
    std::vector<CustomChart> chartsOnDisk() {
        file->flush();
        UserDefaults reread(path);
        AppSettings again(reread, test::ModelHarness::plainPlatform(harness.events));
        return again.customCharts();
    }
};

TEST(ChartEditorTest, AddingAndDeletingAChartThroughTheSheet) {
    test::LanguageGuard english(std::string("en"));
    ChartEditorFixture f;
    f.screen->grid()->tile()->click();
    CustomChartEditor* editor = f.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(f.screen->isNewChart());
    EXPECT_EQ(editor->deleteButton(), nullptr);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(editor->readingField()->isEnabled());

    editor->picker()->toggle("TC1C");
    editor->picker()->toggle("TC2C");
    EXPECT_TRUE(editor->readingField()->isEnabled());
    editor->readingRow()->segmentButton(1)->click(); // Max
    EXPECT_EQ(editor->draft().reading, ChartReading::max);
    EXPECT_EQ(editor->previewValueText(), "64.0\u00B0C");
    editor->saveButton()->click();
    QApplication::processEvents();

    ASSERT_EQ(f.settings->customCharts().size(), 1u);
    const CustomChart saved = f.settings->customCharts()[0];
    EXPECT_EQ(saved.keys, (std::vector<std::string>{"TC1C", "TC2C"}));
    EXPECT_EQ(saved.reading, ChartReading::max);
    EXPECT_EQ(f.editor(), nullptr);
    EXPECT_FALSE(f.screen->editing().has_value());
    EXPECT_EQ(f.chartsOnDisk(), std::vector<CustomChart>{saved});

    f.screen->rebuild();
    HistoryChartCard* card = f.screen->grid()->card(saved.id.toString());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->spec().subtitle, std::optional<std::string>("Hottest of 2 sensors"));

    // Move it first so the stored order names it, then delete it from its own sheet.
    card->moveBy(-4);
    ASSERT_EQ(f.settings->historyCardOrder().front(), saved.id.toString());
    card->editButton()->click();
    editor = f.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(f.screen->isNewChart());
    ASSERT_NE(editor->deleteButton(), nullptr);
    editor->deleteButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(f.settings->customCharts().empty());
    EXPECT_TRUE(f.chartsOnDisk().empty());
    // The stored card order is not touched: it still names the chart, which no card shows any more.
    EXPECT_EQ(f.settings->historyCardOrder().front(), saved.id.toString());
    f.screen->rebuild();
    QApplication::processEvents();
    EXPECT_EQ(f.screen->grid()->card(saved.id.toString()), nullptr);
}

TEST(ChartEditorTest, ANewChartWithSixStoredCannotBeAddedAndTheSheetStaysOpen) {
    test::LanguageGuard english(std::string("en"));
    ChartEditorFixture f;
    std::vector<CustomChart> charts;
    for (int i = 0; i < 6; ++i) {
        charts.emplace_back(Uuid::random(), "", std::vector<std::string>{"TC1C"}, ChartReading::average, i);
    }
    f.settings->setCustomCharts(charts);
    f.screen->openNewChart(); // as if the sheet had been opened before the sixth chart arrived
    CustomChartEditor* editor = f.editor();
    ASSERT_NE(editor, nullptr);
    editor->picker()->toggle("TC1C");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(editor->limitNote()->isHidden());
    EXPECT_EQ(editor->limitNote()->text(), "6 charts is the most History holds");
    editor->saveButton()->click();
    EXPECT_EQ(f.settings->customCharts().size(), 6u);
    EXPECT_EQ(f.editor(), editor);
    EXPECT_EQ(editor->draft().keys, (std::vector<std::string>{"TC1C"}));
}

TEST(ChartEditorTest, PreviewHoldsTheLastMinuteInCelsius) {
    ChartEditorFixture f;
    f.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    const CustomChart chart(Uuid::random(), "", {"TC1C"}, ChartReading::average, 0);
    const auto values = f.screen->preview(chart);
    EXPECT_LE(values.size(), 60u);
}

TEST(ChartEditorTest, EditorStatesFollowTheDraft) {
    test::LanguageGuard english(std::string("en"));
    test::ModelHarness harness;
    const CustomChart draft(Uuid::random(), "", {}, ChartReading::average, -1);
    std::vector<double> line = {60, 61, 62, 63};
    CustomChartEditor editor(
        draft, Theme::dark(), sensors(), true, 0,
        [&](const CustomChart& c) { return c.keys.empty() ? std::vector<double>{} : line; },
        harness.settings.get());
    EXPECT_EQ(editor.sensorsTitle()->text(), "SENSORS \u00B7 0 of 8");
    EXPECT_EQ(editor.previewCaption(), "Name this chart");
    EXPECT_EQ(editor.previewValueText(), "\u2014");
    EXPECT_EQ(editor.previewMessage(), "Pick a sensor to chart");
    EXPECT_NEAR(editor.readingOpacity(), 0.45, 1e-9);
    // A screen reader hears the readings as a group under the field's title, the chosen one checked.
    QAccessibleInterface* readings = QAccessible::queryAccessibleInterface(editor.readingRow());
    ASSERT_NE(readings, nullptr);
    EXPECT_EQ(readings->role(), QAccessible::Grouping);
    EXPECT_EQ(readings->text(QAccessible::Name), "READING");
    ASSERT_EQ(readings->childCount(), 4);
    EXPECT_EQ(readings->child(0)->text(QAccessible::Name), "Average");
    EXPECT_TRUE(readings->child(0)->state().checked);
    editor.picker()->toggle("TC1C");
    EXPECT_EQ(editor.sensorsTitle()->text(), "SENSORS \u00B7 1 of 8");
    EXPECT_EQ(editor.previewCaption(), "CPU Performance Core 1");
    EXPECT_TRUE(editor.previewMessage().isEmpty());
    harness.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    EXPECT_EQ(editor.displayed().front(), 140);
    EXPECT_EQ(editor.previewValueText(), "141.8\u00B0F");
    // Cancel runs the callback and never saves.
    bool cancelled = false;
    bool saved = false;
    editor.onCancel = [&] { cancelled = true; };
    editor.onSave = [&](const CustomChart&) { saved = true; };
    editor.cancelButton()->click();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(saved);
}

TEST(TotalsCardTest, CompactGridAndHover) {
    test::LanguageGuard english(std::string("en"));
    TotalsCard card;
    card.resize(900, card.heightForWidth(900));
    auto columns = card.columnRects();
    EXPECT_EQ(columns[0].top(), columns[3].top());
    card.setCompact(true);
    columns = card.columnRects();
    EXPECT_EQ(columns[0].top(), columns[1].top());
    EXPECT_LT(columns[1].top(), columns[2].top());
    EXPECT_EQ(columns[0].left(), columns[2].left());
    card.setCompact(false);
    card.show();
    test::hover(&card, card.columnRects()[1].center().toPoint());
    EXPECT_EQ(card.hoveredColumn(), 1);
    EXPECT_NE(card.shownNote(1).toStdString(),
              TotalsRules::entries({}, TemperatureUnit::celsius, NumberLocale::posix())[1].note);
    test::hover(&card, card.columnRects()[2].center().toPoint());
    EXPECT_EQ(card.hoveredColumn(), 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.hoveredColumn().has_value());
}

// What the pointer changes shows on the screen at once: the comparison under a column the pointer enters,
// the note again when it leaves, and each frame of the cross-fade between them. The card's content is
// painted by an opaque surface over it, so a repaint asked of the card alone would never reach the screen.
TEST(TotalsCardTest, HoverChangesReachTheScreenAndCrossFade) {
    test::LanguageGuard english(std::string("en"));
    const std::array<TotalsRules::Entry, 4> entries = {{
        {"Air moved", "12.3", "m\u00B3", "both blowers, estimated from RPM", "about 40 balloons"},
        {"Heat carried out", "4.5", "kJ", "SoC power the fans took away", "about 2 mugs of tea"},
        {"Revolutions", "900", "rev", "sum of both impellers", "blade tips travelled 5.2 km"},
        {"Time above 85\u00B0C", "0:05", "", "peak 91.0\u00B0C", "4% of the session"},
    }};
    TotalsCard card;
    card.setContent(entries, "since Norlo launched \u00B7 1 min", Theme::light());
    card.resize(900, card.heightForWidth(900));
    ASSERT_TRUE(test::showPainted(card));
    const auto image = [](const QPixmap& pixmap) {
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto onScreen = [&] { return image(card.screen()->grabWindow(card.winId())); };
    const auto fresh = [&] { return image(card.grab()); };
    // Only what was posted: the fade's own timer does not run in between.
    const auto delivered = [] { QCoreApplication::sendPostedEvents(); };
    const QImage atRest = onScreen();
    const QPoint revolutions = card.columnRects()[2].center().toPoint();

    {
        const ReduceMotionOverride still(true);
        test::hover(&card, revolutions);
        delivered();
        EXPECT_EQ(card.shownNote(2), "blade tips travelled 5.2 km");
        const QImage hovered = onScreen();
        EXPECT_EQ(test::largestDifference(hovered, fresh()), 0) << "the comparison is not on the screen";
        EXPECT_GT(test::largestDifference(hovered, atRest), 0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&card, &leave);
        delivered();
        EXPECT_EQ(test::largestDifference(onScreen(), atRest), 0) << "the comparison stays after leaving";
    }

    const ReduceMotionOverride motion(false);
    test::hover(&card, revolutions);
    const auto fades = card.findChildren<EasedAnimation*>();
    ASSERT_FALSE(fades.isEmpty());
    for (EasedAnimation* fade : fades) {
        fade->advance(TotalsCard::noteFadeSeconds / 3);
    }
    delivered();
    const QImage midway = onScreen();
    EXPECT_EQ(test::largestDifference(midway, fresh()), 0) << "a frame of the fade is not on the screen";
    EXPECT_GT(test::largestDifference(midway, atRest), 0);
    for (EasedAnimation* fade : fades) {
        fade->advance(TotalsCard::noteFadeSeconds);
    }
    delivered();
    const QImage settled = onScreen();
    EXPECT_EQ(test::largestDifference(settled, fresh()), 0);
    EXPECT_GT(test::largestDifference(midway, settled), 0) << "the fade jumped to its end";
}

// The card keeps its units, heading and subtitle laid out between paints: after its figures, units and
// subtitle changed it looks as a card given only the last content.
TEST(TotalsCardTest, ChangedTextsLookAsAFreshCardDrawsThem) {
    test::LanguageGuard english(std::string("en"));
    SessionTotals early;
    early.seconds = 40;
    early.airCubicMeters = 0.002;
    early.heatJoules = 300;
    early.revolutions = 900;
    early.hotSeconds = 5;
    early.peakTemp = 71;
    SessionTotals late;
    late.seconds = 3 * 3600 + 120;
    late.airCubicMeters = 45;
    late.heatJoules = 4.5e6;
    late.revolutions = 2.5e6;
    late.hotSeconds = 2 * 3600;
    late.peakTemp = 97;
    using Step = std::pair<SessionTotals, TemperatureUnit>;
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"into Fahrenheit", {{early, TemperatureUnit::celsius}, {early, TemperatureUnit::fahrenheit}}},
        {"larger units", {{early, TemperatureUnit::celsius}, {late, TemperatureUnit::celsius}}},
        {"back to smaller units",
         {{late, TemperatureUnit::fahrenheit},
          {early, TemperatureUnit::fahrenheit},
          {early, TemperatureUnit::celsius}}},
    };
    const auto look = [](TotalsCard& card) {
        return card.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TotalsCard card;
        card.resize(900, 160);
        for (const Step& step : c.steps) {
            card.setContent(step.first, step.second, Theme::dark());
            card.resize(900, card.heightForWidth(900));
            look(card); // painted at each step, as on the screen
        }
        TotalsCard fresh;
        fresh.setContent(c.steps.back().first, c.steps.back().second, Theme::dark());
        fresh.resize(card.size());
        const QImage shown = look(card);
        ASSERT_EQ(shown.size(), look(fresh).size());
        EXPECT_EQ(test::largestDifference(shown, look(fresh)), 0);
        // Each case's last step changes what the card shows.
        card.setContent(c.steps[c.steps.size() - 2].first, c.steps[c.steps.size() - 2].second, Theme::dark());
        card.resize(900, card.heightForWidth(900));
        if (look(card).size() == shown.size()) {
            EXPECT_GT(test::largestDifference(look(card), shown), 0);
        }
    }
}

// A new total as wide as the last rolls in its place: the change itself repaints nothing (drawn at once, the
// figure would show its old text again), each beat of its roll repaints only the figure's line, and at rest
// the card shows what a fresh card draws. A figure that grows moves its unit and is repainted at once.
TEST(TotalsCardTest, AFigureThatRollsRepaintsOnlyAtTheBeatsOfItsRoll) {
    test::LanguageGuard english(std::string("en"));
    const ReduceMotionOverride motion(false);
    const test::HeldPulse held; // the test steps the roll's frames
    std::array<TotalsRules::Entry, 4> entries = {{
        {"Air moved", "12.3", "m³", "a small room's air", "a balloon"},
        {"Heat carried", "4.5", "kJ", "a kettle", "a mug"},
        {"Turns", "900", "rev", "a bicycle ride", "a lap"},
        {"Time hot", "0:05", "", "a short spell", "a breath"},
    }};
    TotalsCard card;
    card.setContent(entries, "since Norlo launched · 1 min", Theme::dark());
    card.resize(900, card.heightForWidth(900));
    ASSERT_TRUE(test::showPainted(card));
    auto* figures = card.findChild<RollingFigures*>();
    ASSERT_NE(figures, nullptr);
    double now = 100;
    figures->setClock([&now] { return now; });
    struct Painted : QObject {
        QWidget* card = nullptr;
        QRegion region; // in the card's coordinates
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                if (w == card || card->isAncestorOf(w)) {
                    region += static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(card, QPoint()));
                }
            }
            return false;
        }
        QRegion take() {
            test::deliverPending();
            return std::exchange(region, QRegion());
        }
    } painted;
    painted.card = &card;
    QApplication::instance()->installEventFilter(&painted);
    const QRect column = card.columnRects()[0].toAlignedRect();
    // The figure's line: within the column, no taller than a line of the figure's font and a pixel of ink
    // either side, rounded out (not its label or its note).
    const int lineHeight = int(std::ceil(QFontMetricsF(Fonts::mono(26, QFont::Medium)).height())) + 3;
    const auto onFiguresLine = [&](const QRect& r) {
        return column.adjusted(0, 0, int(TotalsCard::columnPadding), 0).contains(r) &&
               r.height() <= lineHeight;
    };

    painted.take();
    entries[0].value = "12.8";
    card.setContent(entries, "since Norlo launched · 1 min", Theme::dark());
    EXPECT_TRUE(painted.take().isEmpty()) << "the change repainted the old figure";
    ASSERT_TRUE(figures->isRolling(0));
    int beats = 0;
    for (; beats < 30 && figures->isTicking(); ++beats) {
        now += FramePulse::intervalMilliseconds / 1000.0;
        figures->tick();
        const QRegion beat = painted.take();
        if (figures->isTicking()) {
            EXPECT_FALSE(beat.isEmpty()) << "beat " << beats;
        }
        EXPECT_TRUE(beat.isEmpty() || onFiguresLine(beat.boundingRect())) << "beat " << beats;
    }
    EXPECT_GT(beats, 1);
    EXPECT_FALSE(figures->isRolling());
    EXPECT_EQ(figures->text(0), "12.8");
    const auto atRest = [&] {
        TotalsCard fresh;
        fresh.setContent(entries, "since Norlo launched · 1 min", Theme::dark());
        fresh.resize(card.size());
        const QImage shown = card.screen()->grabWindow(card.winId()).toImage();
        const QImage drawn = fresh.grab().toImage().convertToFormat(shown.format());
        // Inside the rounded corners, where the card shows what is beneath it.
        const QRect inside = card.rect().adjusted(16, 16, -16, -16);
        return test::largestDifference(shown.copy(inside), drawn.copy(inside));
    };
    EXPECT_LE(atRest(), 2);

    entries[0].value = "112.8";
    card.setContent(entries, "since Norlo launched · 1 min", Theme::dark());
    EXPECT_TRUE(painted.take().intersects(column)) << "the unit moved";
    now += 1;
    figures->tick();
    test::deliverPending();
    EXPECT_LE(atRest(), 2);
    QApplication::instance()->removeEventFilter(&painted);
}

TEST(HeatFlowCardTest, FramedGeometryAndTexts) {
    test::LanguageGuard english(std::string("en"));
    test::ModelHarness harness;
    auto model = harness.make();
    HeatFlowCard card(*model, 520, true, Theme::dark(), harness.settings.get());
    EXPECT_EQ(card.wellRect().width(), 480);
    EXPECT_EQ(card.ribbonRect().width(), 216);
    EXPECT_EQ(card.fanNode().subValue, "RPM");
    EXPECT_TRUE(card.socNode().subValue.endsWith(" W"));
    HeatFlowCard bare(*model, 400, false, Theme::dark(), harness.settings.get());
    EXPECT_EQ(bare.wellRect().left(), 0);
}

} // namespace

namespace {

// Sixteen CPU sensors and a GPU: more than the list's box shows at once.
std::vector<SensorReading> manySensors(double offset = 0) {
    std::vector<SensorReading> out;
    for (int i = 1; i <= 16; ++i) {
        out.push_back({"CPU Performance Core " + std::to_string(i), "TC" + std::to_string(i) + "C",
                       50 + i + offset, true});
    }
    out.push_back({"GPU Cluster", "TG0D", 52 + offset, true});
    return out;
}

// The picker row at a point of the list's viewport, by its key.
std::string keyAt(QWidget* viewport, QPoint at) {
    for (QWidget* w = viewport->childAt(at); w != nullptr && w != viewport; w = w->parentWidget()) {
        if (auto* row = qobject_cast<QAbstractButton*>(w);
            row != nullptr && !row->accessibleDescription().isEmpty()) {
            return row->accessibleDescription().toStdString();
        }
    }
    return {};
}

// The editor of a new chart, opened over the many sensors.
CustomChartEditor* openOverManySensors(ChartEditorFixture& f) {
    f.model->setSensorsList(manySensors());
    f.screen->rebuild();
    f.screen->grid()->tile()->click();
    CustomChartEditor* editor = f.editor();
    QApplication::processEvents();
    return editor;
}

} // namespace

// What is on screen is the list drawn on its well, after every refresh: not black, and never old rows
// under new ones.
TEST(ChartEditorTest, TheSensorListIsDrawnOnItsWellAfterEveryRefresh) {
    test::LanguageGuard english(std::string("en"));
    ChartEditorFixture f;
    CustomChartEditor* editor = openOverManySensors(f);
    ASSERT_NE(editor, nullptr);
    QWidget* viewport = editor->picker()->listContent()->parentWidget();
    const auto onScreen = [&] { return editor->screen()->grabWindow(editor->winId()).toImage(); };
    // The list's left margin, beside every row: the well shows there.
    const QPoint margin = viewport->mapTo(editor, QPoint(2, viewport->height() / 2));
    EXPECT_EQ(onScreen().pixelColor(margin), Theme::dark().well);
    // New readings: the screen shows what a fresh drawing of the sheet shows.
    f.model->setSensorsList(manySensors(0.7));
    f.screen->rebuild();
    QApplication::processEvents();
    const QRect list(viewport->mapTo(editor, QPoint(0, 0)), viewport->size());
    // A partial repaint may round the well's antialiased corner a step apart from a whole drawing;
    // rows left under new ones differ by far more.
    const QImage shown = onScreen().copy(list);
    const QImage fresh = editor->grab(list).toImage().convertToFormat(shown.format());
    ASSERT_EQ(shown.size(), fresh.size());
    EXPECT_LE(test::largestDifference(shown, fresh), 2)
        << "the screen shows something a fresh drawing does not";
}

// Ticking rows, and the readings that follow, leave the list where it is: the next click ticks the
// sensor drawn under the pointer.
TEST(ChartEditorTest, TheSensorListStaysPutWhileRowsAreTickedAndReadingsChange) {
    test::LanguageGuard english(std::string("en"));
    ChartEditorFixture f;
    CustomChartEditor* editor = openOverManySensors(f);
    ASSERT_NE(editor, nullptr);
    SensorPicker* picker = editor->picker();
    auto* scroll = picker->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* viewport = scroll->viewport();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    const int scrolled = scroll->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    const QPoint first(viewport->width() / 2, viewport->height() / 3);
    const QPoint second(viewport->width() / 2, viewport->height() * 2 / 3);
    const std::string firstKey = keyAt(viewport, first);
    const std::string secondKey = keyAt(viewport, second);
    ASSERT_FALSE(firstKey.empty());
    ASSERT_FALSE(secondKey.empty());
    ASSERT_NE(firstKey, secondKey);
    const auto clickAt = [&](QPoint at) {
        QWidget* target = viewport->childAt(at);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(viewport, at));
        QApplication::processEvents();
    };
    clickAt(first);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(keyAt(viewport, second), secondKey);
    f.model->setSensorsList(manySensors(0.4));
    f.screen->rebuild();
    QApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(keyAt(viewport, second), secondKey);
    clickAt(second);
    EXPECT_EQ(picker->keys(), (std::vector<std::string>{firstKey, secondKey}));
    EXPECT_EQ(editor->draft().keys, (std::vector<std::string>{firstKey, secondKey}));
}

namespace {
std::vector<std::string>* capturedWarnings = nullptr;
void captureWarning(QtMsgType /*type*/, const QMessageLogContext& /*context*/, const QString& text) {
    if (capturedWarnings != nullptr) {
        capturedWarnings->push_back(text.toStdString());
    }
}
} // namespace

// The READING row fades in with the sheet's spring; its overshoot past full opacity is no opacity a
// colour can take, and leaves standard error alone.
TEST(ChartEditorTest, TheReadingFadeStaysWithinFullOpacity) {
    test::LanguageGuard english(std::string("en"));
    const ReduceMotionOverride motion(false);
    ChartEditorFixture f;
    f.screen->grid()->tile()->click();
    CustomChartEditor* editor = f.editor();
    ASSERT_NE(editor, nullptr);
    std::vector<std::string> warnings;
    capturedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    editor->picker()->toggle("TC1C");
    editor->picker()->toggle("TC2C");
    for (int frame = 0; frame < 120; ++frame) {
        for (SpringAnimation* spring : editor->findChildren<SpringAnimation*>()) {
            spring->advance(1.0 / 60);
        }
    }
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;
    for (const std::string& w : warnings) {
        EXPECT_EQ(w.find("setAlphaF"), std::string::npos) << w;
    }
    EXPECT_TRUE(editor->readingField()->isEnabled());
}
