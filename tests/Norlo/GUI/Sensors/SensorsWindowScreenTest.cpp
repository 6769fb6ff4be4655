#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <set>

#include "Norlo/AppCore/Model/SensorsFeed.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/OpaqueSurface.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/ScreenEnvironment.h"
#include "Norlo/GUI/Kit/Sparkline.h"
#include "Norlo/GUI/Kit/SpringChange.h"
#include "Norlo/GUI/Sensors/SensorsWindowScreen.h"
#include "NorloCore/SensorNaming.h"
#include "support/AccessibleReadings.h"
#include "support/HeldPulse.h"
#include "support/ImageDifference.h"
#include "support/PaintedWidgets.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

namespace {

std::vector<SensorReading> windowReadings() {
    std::vector<SensorReading> out;
    for (int i = 0; i < 10; ++i) {
        out.push_back({"CPU Performance Core " + std::to_string(i + 1), "Tp" + std::to_string(i) + "a",
                       60.0 + i, i < 3});
    }
    out.push_back({"GPU Cluster 1", "Tg0f", 88.1, true});
    return out;
}

// The paints of a widget and its children, each with what it covered, in the widget's coordinates.
class PaintsWithin : public QObject {
public:
    struct Paint {
        QWidget* widget;
        QRegion region;
    };
    explicit PaintsWithin(QWidget& root) : root_(root) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintsWithin() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintsWithin(const PaintsWithin&) = delete;
    PaintsWithin& operator=(const PaintsWithin&) = delete;

    // Delivers what is pending, then the paints since the last call.
    std::vector<Paint> take() {
        test::deliverPending();
        return std::exchange(seen_, {});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == &root_ || root_.isAncestorOf(widget)) {
                const QRegion region = static_cast<QPaintEvent*>(event)->region();
                seen_.push_back({widget, region.translated(widget->mapTo(&root_, QPoint(0, 0)))});
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& root_;
    std::vector<Paint> seen_;
};

} // namespace

// A sensors screen over the window fixture's model.
class SensorsWindowScreenTest : public ::testing::Test {
protected:
    // Shows the screen at the window's size.
    void show() {
        screen.resize(900, 800);
        screen.show();
    }

    // Shows the screen with `readings`, settled, and gives the card of `group`.
    SensorCard* showReadings(const std::vector<SensorReading>& readings,
                             SensorGroup group = SensorGroup::cpu) {
        show();
        f.model->sensorsFeed().update(readings, {});
        test::WindowFixture::settle();
        return screen.card(group);
    }

    // Shows the screen with one GPU reading and its series, settled, and gives that reading's card.
    SensorCard* showOneGpuReading(double celsius, std::vector<double> series) {
        show();
        gpuReadings = {{"GPU Cluster 1", "Tg0f", celsius, true}};
        f.model->sensorsFeed().update(gpuReadings, {{"Tg0f", std::move(series)}});
        test::WindowFixture::settle();
        return screen.card(SensorGroup::gpu);
    }

    // In both schemes, the card as shown is the card drawn whole: its opaque surfaces hidden, and
    // `drawOver` drawing into the card's picture what they show.
    void expectShownAsDrawnWhole(
        SensorCard& card,
        const std::function<void(QPainter&, const Theme&, const QList<OpaqueSurface*>&)>& drawOver) {
        // The environment keeps the shared colour set itself, not a copy of it.
        for (const Theme* shared : {&Theme::dark(), &Theme::light()}) {
            const Theme& theme = *shared;
            SCOPED_TRACE(shared == &Theme::dark() ? "dark" : "light");
            environment.setTheme(theme);
            test::WindowFixture::settle();
            const QImage shown = card.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const auto surfaces = card.findChildren<OpaqueSurface*>();
            for (OpaqueSurface* s : surfaces) {
                s->hide();
            }
            QImage drawnWhole = card.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            {
                QPainter p(&drawnWhole);
                p.setRenderHint(QPainter::Antialiasing);
                drawOver(p, theme, surfaces);
            }
            for (OpaqueSurface* s : surfaces) {
                s->show();
            }
            // Away from the rounded corners, where the grab shows what is beneath the card.
            const QRect inside = card.rect().adjusted(24, 0, -24, 0);
            EXPECT_EQ(test::largestDifference(shown.copy(inside), drawnWhole.copy(inside)), 0);
        }
    }

    // The screen in a window of the canvas's colour, in an area shorter than the screen, so that it scrolls.
    struct ScrolledScreen {
        explicit ScrolledScreen(SensorsWindowScreenTest& test) {
            window.setAutoFillBackground(true);
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, test.environment.theme().canvas);
            window.setPalette(palette);
            area = new QScrollArea(&window);
            area->setFrameShape(QFrame::NoFrame);
            area->viewport()->setAutoFillBackground(false);
            screen = new SensorsWindowScreen(*test.f.model, *test.f.harness.settings, test.environment);
            screen->setAutoFillBackground(false);
            area->setWidget(screen);
            screen->resize(900, 1200);
            area->resize(900, 360);
            window.resize(900, 360);
        }
        QWidget window;
        QScrollArea* area = nullptr;
        SensorsWindowScreen* screen = nullptr;
    };

    test::WindowFixture f;
    ScreenEnvironment environment;
    SensorsWindowScreen screen{*f.model, *f.harness.settings, environment};
    std::vector<SensorReading> gpuReadings;
};

TEST_F(SensorsWindowScreenTest, FoldAndShowAllThroughClicks) {
    show();
    test::WindowFixture::settle();
    EXPECT_TRUE(screen.sections().empty()); // nothing until the feed publishes
    f.model->sensorsFeed().update(windowReadings(), {{"Tp0a", std::vector<double>(14, 60)}});
    test::WindowFixture::settle();
    ASSERT_EQ(screen.sections().size(), 2u);
    SensorSectionHeader* cpu = screen.header(SensorGroup::cpu);
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->countText(), "3 sensors");
    EXPECT_EQ(cpu->hottestText(), "hottest 69.0°C");
    SensorCard* card = screen.card(SensorGroup::cpu);
    EXPECT_EQ(card->moreRow()->label(), "Show the 7 keys these readings come from");
    // Three rows, each its 26-point tile padded 11 above and below and a 1-point line after it (the row
    // above the more-row is divided too), then the 38-point more-row.
    const int row = 11 + 26 + 11;
    EXPECT_EQ(card->height(), 3 * (row + 1) + 38);

    QTest::mouseClick(card->moreRow(), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_EQ(screen.sections()[0].rows.size(), 10u);
    EXPECT_EQ(screen.card(SensorGroup::cpu)->moreRow()->label(), "Show fewer");

    QTest::mouseClick(screen.header(SensorGroup::cpu), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_TRUE(screen.collapsed().contains(SensorGroup::cpu));
    EXPECT_FALSE(screen.card(SensorGroup::cpu)->isVisible());
    // Unfolding shows the rows as they were: still every key.
    QTest::mouseClick(screen.header(SensorGroup::cpu), Qt::LeftButton);
    test::WindowFixture::settle();
    EXPECT_TRUE(screen.card(SensorGroup::cpu)->isVisible());
    EXPECT_EQ(screen.sections()[0].rows.size(), 10u);

    // Pixel probe: the GPU header's hottest value is in the hot colour.
    SensorSectionHeader* gpu = screen.header(SensorGroup::gpu);
    QImage image = gpu->grab().toImage();
    EXPECT_TRUE(test::contains(image, QRect(gpu->width() - 90, 0, 90, gpu->height()), Theme::dark().hot));
}

TEST_F(SensorsWindowScreenTest, FoldingRunsInTheSpringAndTheHottestValueRolls) {
    ReduceMotionOverride motion(false);
    QWidget* section = showReadings(windowReadings())->parentWidget();
    const int open = section->height();

    QTest::mouseClick(screen.header(SensorGroup::cpu), Qt::LeftButton);
    test::WindowFixture::settle();
    HeightSpring* spring = HeightSpring::of(section);
    ASSERT_TRUE(spring->isMoving());
    EXPECT_EQ(section->findChildren<LeavingPicture*>().size(), 1u) << "the card fades out as a picture";
    const double folded = spring->spring().target();
    EXPECT_LT(folded, open - 100);
    spring->spring().advance(0.15);
    EXPECT_GT(section->maximumHeight(), folded) << "held on its way down";
    EXPECT_LT(section->maximumHeight(), open);
    for (int i = 0; i < 200 && spring->isMoving(); ++i) {
        spring->spring().advance(1.0 / 60);
    }
    EXPECT_FALSE(spring->isMoving());
    EXPECT_EQ(section->maximumHeight(), QWIDGETSIZE_MAX) << "its own limits back at rest";

    // A new hottest reading rolls its digits, then rests as plain text with no timer left.
    auto* figures = screen.header(SensorGroup::cpu)->findChild<RollingFigures*>();
    ASSERT_NE(figures, nullptr);
    double now = 1000;
    figures->setClock([&now] { return now; });
    auto readings = windowReadings();
    readings[2].temp = 70.5;
    f.model->sensorsFeed().update(readings, {});
    test::WindowFixture::settle();
    EXPECT_EQ(figures->text(0), "hottest 70.5°C");
    EXPECT_TRUE(figures->isRolling(0));
    now += RollingFigures::defaultSeconds;
    figures->tick();
    EXPECT_FALSE(figures->isRolling(0));
    EXPECT_FALSE(figures->isTicking());
}

TEST_F(SensorsWindowScreenTest, UnitChangesTextNotThresholds) {
    SensorCard* card = showReadings({{"GPU Cluster 1", "Tg0f", 88.0, true}}, SensorGroup::gpu);
    ASSERT_NE(card, nullptr);
    const int figure = int(qHash(QStringLiteral("Tg0f"))); // a row's figure is known by its sensor's key
    card->grab();
    EXPECT_EQ(card->figures(0)->text(figure), "88.0°C");
    // The same reading in another unit: the texts are formatted again though no row changed.
    f.harness.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    EXPECT_EQ(screen.header(SensorGroup::gpu)->hottestText(), "hottest 190.4°F");
    test::WindowFixture::settle(); // repainted by the card's own update, not by a grab
    EXPECT_EQ(card->figures(0)->text(figure), "190.4°F");
    card->grab();
    EXPECT_EQ(card->figures(0)->text(figure), "190.4°F");
    EXPECT_TRUE(SensorsScreenRules::temperatureColor(screen.sections()[0].hottest) == &Theme::wheat);
}

TEST_F(SensorsWindowScreenTest, CardsAreDrawnAgainOnlyWhenWhatTheyShowChanges) {
    SensorCard* card = showOneGpuReading(60, std::vector<double>(14, 60));
    ASSERT_NE(card, nullptr);
    auto& feed = f.model->sensorsFeed();
    auto valueArea = [&] {
        QRectF row = card->rowRect(0);
        return QRect(int(row.right()) - 100, int(row.top()), 100, int(row.height()));
    };
    auto drawn = [&] {
        test::WindowFixture::settle();
        return card->grab().toImage();
    };
    EXPECT_FALSE(test::contains(drawn(), valueArea(), Theme::dark().hot));
    const int first = card->picture().redraws();

    // Repainting what did not change copies the picture.
    card->repaint();
    screen.repaint();
    EXPECT_EQ(card->picture().redraws(), first);

    // A reading in another colour band draws no new picture (it shows no reading's colour): the row's
    // tile, sparkline and figure take the new colour over it, and the card then looks as a card drawn for
    // that reading from the start.
    gpuReadings[0].temp = 95;
    feed.update(gpuReadings, {{"Tg0f", std::vector<double>(14, 60)}});
    test::WindowFixture::settle();
    // What the window shows after its repaints (a grab of the card would draw it whole).
    const QImage recoloured = screen.screen()
                                  ->grabWindow(screen.winId())
                                  .toImage()
                                  .copy(QRect(card->mapTo(&screen, QPoint(0, 0)), card->size()));
    EXPECT_TRUE(test::contains(recoloured, valueArea(), Theme::dark().hot));
    EXPECT_TRUE(test::contains(recoloured, card->tileArea(0), Theme::dark().hot));
    EXPECT_EQ(card->picture().redraws(), first);
    {
        SensorsWindowScreen fresh(*f.model, *f.harness.settings, environment);
        fresh.resize(screen.size());
        fresh.show();
        test::WindowFixture::settle();
        SensorCard* freshCard = fresh.card(SensorGroup::gpu);
        ASSERT_NE(freshCard, nullptr);
        ASSERT_EQ(freshCard->size(), card->size());
        EXPECT_EQ(test::largestDifference(recoloured,
                                          freshCard->grab().toImage().convertToFormat(recoloured.format())),
                  0);
    }

    // Each input of the picture draws it again: the unit, the colour set.
    int count = card->picture().redraws();
    f.harness.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    drawn();
    EXPECT_GT(card->picture().redraws(), count);
    count = card->picture().redraws();
    environment.setTheme(Theme::light());
    QImage light = drawn();
    EXPECT_GT(card->picture().redraws(), count);
    EXPECT_TRUE(test::near(light.pixelColor(card->width() / 2, 2), Theme::light().card, 4));
}

// A section's new hottest figure draws no new picture of its header: the figure is drawn over it, and the
// header looks as a header made for that reading, in both schemes.
TEST_F(SensorsWindowScreenTest, ANewHottestFigureDrawsOverTheHeadersPicture) {
    show();
    auto& feed = f.model->sensorsFeed();
    std::vector<SensorReading> gpu = {{"GPU Cluster 1", "Tg0f", 60, true}};
    feed.update(gpu, {});
    test::WindowFixture::settle();
    SensorSectionHeader* header = screen.header(SensorGroup::gpu);
    ASSERT_NE(header, nullptr);
    header->grab();
    const int pictures = header->picture().redraws();
    gpu[0].temp = 95.2;
    feed.update(gpu, {});
    test::WindowFixture::settle();
    header->grab();
    EXPECT_EQ(header->picture().redraws(), pictures);
    const QRect figure(header->width() - 120, 0, 120, int(SensorSectionHeader::fixedHeight));
    // The environment keeps the shared colour set itself, not a copy of it.
    for (const Theme* shared : {&Theme::dark(), &Theme::light()}) {
        const Theme& theme = *shared;
        environment.setTheme(theme);
        test::WindowFixture::settle();
        const QImage shown = header->grab().toImage();
        EXPECT_TRUE(test::contains(shown, figure, theme.hot)) << "the new figure in its colour";
        SensorsWindowScreen fresh{*f.model, *f.harness.settings, environment};
        fresh.resize(screen.size());
        fresh.show();
        test::WindowFixture::settle();
        // Inside the focus ring and its rounded corners: a screen shown anew gives its first header the
        // keyboard's focus.
        const QRect inner = header->rect().adjusted(6, 2, -6, -2);
        const QImage made = fresh.header(SensorGroup::gpu)->grab().toImage();
        EXPECT_EQ(test::largestDifference(shown.copy(inner), made.copy(inner)), 0);
    }
    const int schemes = header->picture().redraws();
    gpu[0].temp = 61.3;
    feed.update(gpu, {});
    test::WindowFixture::settle();
    header->grab();
    EXPECT_EQ(header->picture().redraws(), schemes);
    EXPECT_FALSE(test::contains(header->grab().toImage(), figure, Theme::light().hot));
}

// A header paints the window's canvas beneath it while the screen is not scrolled: a new hottest figure then
// repaints the header alone, not the scrolled area, the screen or the window under it, and the header looks
// as it does seen through. Scrolled, it can pass under what the window draws at the area's top (the rail's
// shadow): it is seen through again until the screen is back at its top.
TEST_F(SensorsWindowScreenTest, ANewHottestFigureRepaintsItsHeaderAloneUntilTheScreenScrolls) {
    ScrolledScreen shown(*this);
    QWidget& window = shown.window;
    QScrollArea* area = shown.area;
    SensorsWindowScreen* scrolled = shown.screen;
    auto readings = windowReadings();
    f.model->sensorsFeed().update(readings, {});
    window.show();
    test::WindowFixture::settle();
    SensorSectionHeader* header = scrolled->header(SensorGroup::gpu);
    ASSERT_NE(header, nullptr);
    ASSERT_GT(scrolled->height(), area->height());
    ASSERT_LT(header->mapTo(&window, QPoint(0, header->height())).y(), area->height());
    EXPECT_TRUE(header->overPlainCanvas());

    PaintsWithin paints(window);
    paints.take();
    // New figures in the same colour band: the card's picture is not drawn again.
    const auto newHottest = [&](double temp) {
        readings.back().temp = temp;
        f.model->sensorsFeed().update(readings, {});
        std::set<QWidget*> painted;
        for (const auto& paint : paints.take()) {
            painted.insert(paint.widget);
        }
        return painted;
    };
    std::set<QWidget*> painted = newHottest(91.3);
    EXPECT_TRUE(painted.contains(header));
    for (QWidget* beneath :
         {&window, area->viewport(), static_cast<QWidget*>(scrolled), header->parentWidget()}) {
        EXPECT_FALSE(painted.contains(beneath)) << beneath->metaObject()->className();
    }
    const QRect place(header->mapTo(&window, QPoint(0, 0)), header->size());
    const QImage opaque = window.grab(place).toImage();

    area->verticalScrollBar()->setValue(30);
    test::WindowFixture::settle();
    EXPECT_FALSE(header->overPlainCanvas());
    painted = newHottest(92.4);
    EXPECT_TRUE(painted.contains(header));
    EXPECT_TRUE(painted.contains(header->parentWidget())) << "seen through while scrolled";

    area->verticalScrollBar()->setValue(0);
    test::WindowFixture::settle();
    EXPECT_TRUE(header->overPlainCanvas());
    newHottest(91.3);
    EXPECT_EQ(test::largestDifference(window.grab(place).toImage(), opaque), 0);
    header->setOverPlainCanvas(false);
    test::WindowFixture::settle();
    EXPECT_EQ(test::largestDifference(window.grab(place).toImage(), opaque), 0) << "seen through, the same";
}

// The screen fading in holds its opaque parts back until the fade ends. A header that the screen's scrolling
// made seen through meanwhile stays seen through when the fade ends (opaque over the rail's shadow, it would
// leave what was drawn beneath it on the window), and is opaque again once the screen is back at its top.
TEST_F(SensorsWindowScreenTest, AHeaderScrolledWhileTheScreenFadesInIsSeenThroughWhenTheFadeEnds) {
    const ReduceMotionOverride motion(false);
    ScrolledScreen shown(*this);
    f.model->sensorsFeed().update(windowReadings(), {});
    shown.window.show();
    test::WindowFixture::settle();
    SensorSectionHeader* header = shown.screen->header(SensorGroup::gpu);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->testAttribute(Qt::WA_OpaquePaintEvent));

    PresenceRun* run = transitionIn(shown.screen, PresenceTransition::fade(), MotionTiming::standardSpring());
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(header->testAttribute(Qt::WA_OpaquePaintEvent)) << "held back while the screen fades in";
    shown.area->verticalScrollBar()->setValue(30);
    test::WindowFixture::settle();
    EXPECT_FALSE(header->overPlainCanvas());
    for (int step = 0; step < 200 && run->isRunning(); ++step) {
        run->advance(0.05);
    }
    ASSERT_FALSE(run->isRunning());
    test::WindowFixture::settle();
    EXPECT_FALSE(header->testAttribute(Qt::WA_OpaquePaintEvent));

    shown.area->verticalScrollBar()->setValue(0);
    test::WindowFixture::settle();
    EXPECT_TRUE(header->overPlainCanvas());
    EXPECT_TRUE(header->testAttribute(Qt::WA_OpaquePaintEvent));
}

// Each sensor row is an element of its own for a screen reader: the sensor's name, and its reading as
// shown, following the feed.
TEST_F(SensorsWindowScreenTest, EverySensorRowIsInTheAccessibilityTree) {
    auto readings = windowReadings();
    SensorCard* card = showReadings(readings);
    ASSERT_NE(card, nullptr);
    const QString name = QString::fromStdString(SensorNaming::display(readings[1].name));
    EXPECT_EQ(test::accessibleReading(card, name), "61.0°C");
    readings[1].temp = 64.5;
    f.model->sensorsFeed().update(readings, {});
    test::WindowFixture::settle();
    EXPECT_EQ(test::accessibleReading(card, name), "64.5°C");
}

// Sparklines move and figures change at every sample: only their places are painted again, opaquely over the
// card's fill, and the card looks as it did with each drawn into its picture.
TEST_F(SensorsWindowScreenTest, MovingSparklinesAndNewFiguresRepaintOnlyTheirPlaces) {
    SensorCard* card = showOneGpuReading(60.06, {60, 61, 63, 62, 64});
    ASSERT_NE(card, nullptr);
    auto& feed = f.model->sensorsFeed();
    const int pictures = card->picture().redraws();

    test::PaintedWidgets painted(screen);
    painted.take();
    // A new reading that prints the same figure: only the sparkline moves.
    gpuReadings[0].temp = 60.12;
    const std::vector<double> moved = {61, 63, 62, 64, 59, 66};
    feed.update(gpuReadings, {{"Tg0f", moved}});
    EXPECT_EQ(painted.take(), std::set<std::string>{"norlo::OpaqueSurface"});
    // A new figure in the same colour: within the card its surface alone (the section's header prints the
    // hottest figure too), and the card's picture is not drawn again.
    test::PaintedWidgets inCard(*card);
    inCard.take();
    gpuReadings[0].temp = 61.44;
    feed.update(gpuReadings, {{"Tg0f", moved}});
    EXPECT_EQ(inCard.take(), std::set<std::string>{"norlo::OpaqueSurface"});
    EXPECT_EQ(card->picture().redraws(), pictures);
    EXPECT_EQ(card->figures(0)->text(int(qHash(QStringLiteral("Tg0f")))), "61.4°C");

    const QRectF row = card->rowRect(0);
    const QRectF value(row.width() - 20 - 76, row.top(), 76, row.height()); // the row's value column
    expectShownAsDrawnWhole(*card, [&](QPainter& p, const Theme& theme,
                                       const QList<OpaqueSurface*>& surfaces) {
        ASSERT_EQ(surfaces.size(), 2);
        const QColor ink = theme.*SensorsScreenRules::temperatureColor(61.44);
        const OpaqueSurface* spark = surfaces[0]->width() > surfaces[1]->width() ? surfaces[0] : surfaces[1];
        Sparkline{moved, std::nullopt, std::nullopt, ink}.paint(
            p, QRectF(spark->geometry()).adjusted(2, 2, -2, -2));
        p.setFont(Fonts::number(13, QFont::Medium));
        p.setPen(ink);
        p.drawText(value, Qt::AlignVCenter | Qt::AlignRight, "61.4°C");
    });
}

// A reading that changes several rows' figures repaints them together, in one paint of one surface over their
// lines alone (the other rows' figures are not repainted), at every frame of their roll; each row is still
// named and valued for a screen reader, and the card at rest, hairlines across the value column included,
// looks as it does drawn whole.
TEST_F(SensorsWindowScreenTest, TheRowsFiguresOfAReadingRepaintTogether) {
    ReduceMotionOverride motion(false);
    const test::HeldPulse held; // the test steps the roll's frames
    auto readings = windowReadings();
    SensorCard* card = showReadings(readings);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->accessibleReadoutCount(), 3);
    RollingFigures* figures = card->figures(0);
    ASSERT_NE(figures, nullptr);
    double now = 1000;
    figures->setClock([&now] { return now; });
    auto rowOf = [&](const SensorReading& reading) {
        const QString name = QString::fromStdString(SensorNaming::display(reading.name));
        for (int i = 0; i < card->accessibleReadoutCount(); ++i) {
            if (card->accessibleReadoutLabel(i) == name) {
                const QRectF row = card->rowRect(std::size_t(i));
                return QRectF(row.width() - 20 - 76, row.top(), 76, row.height())
                    .toAlignedRect(); // its value
            }
        }
        return QRect();
    };
    const QRect first = rowOf(readings[0]);
    const QRect second = rowOf(readings[2]);
    const QRect still = rowOf(readings[1]);
    ASSERT_FALSE(first.isEmpty() || second.isEmpty() || still.isEmpty());

    PaintsWithin paints(*card);
    paints.take();
    // New figures in the same colours (the sparklines repaint beside them at every reading).
    readings[0].temp = 63.5;
    readings[2].temp = 64.3;
    f.model->sensorsFeed().update(readings, {});
    std::vector<PaintsWithin::Paint> frame = paints.take();
    ASSERT_TRUE(figures->isRolling());
    for (int frames = 0; !frame.empty() && frames < 30; ++frames) {
        for (const auto& paint : frame) {
            if (!paint.region.intersects(first | second | still)) {
                continue;
            }
            EXPECT_EQ(paint.widget, qobject_cast<QWidget*>(figures->parent())) << "frame " << frames;
            EXPECT_TRUE(paint.region.intersects(first) && paint.region.intersects(second))
                << "frame " << frames << ": both figures in one paint";
            EXPECT_FALSE(paint.region.intersects(still)) << "frame " << frames;
        }
        now += 1.0 / 30;
        figures->tick();
        frame = paints.take();
    }
    EXPECT_TRUE(frame.empty()) << "the roll has ended";
    EXPECT_FALSE(figures->isTicking());

    const QString names[] = {QString::fromStdString(SensorNaming::display(readings[0].name)),
                             QString::fromStdString(SensorNaming::display(readings[1].name)),
                             QString::fromStdString(SensorNaming::display(readings[2].name))};
    EXPECT_EQ(test::accessibleReading(card, names[0]), "63.5°C");
    EXPECT_EQ(test::accessibleReading(card, names[1]), "61.0°C");
    EXPECT_EQ(test::accessibleReading(card, names[2]), "64.3°C");
    EXPECT_EQ(figures->text(int(qHash(QStringLiteral("Tp2a")))), "64.3°C");

    expectShownAsDrawnWhole(*card, [&](QPainter& p, const Theme& theme, const QList<OpaqueSurface*>&) {
        p.setFont(Fonts::number(13, QFont::Medium));
        for (int i = 0; i < card->accessibleReadoutCount(); ++i) {
            const QRectF row = card->rowRect(std::size_t(i));
            const double temp = screen.sections()[0].rows[std::size_t(i)].reading.temp;
            p.setPen(theme.*SensorsScreenRules::temperatureColor(temp));
            p.drawText(QRectF(row.width() - 20 - 76, row.top(), 76, row.height()),
                       Qt::AlignVCenter | Qt::AlignRight, card->accessibleReadoutValue(i));
        }
    });
}

// A new figure in the same colour, a row's or a header's hottest, rolls: the reading itself repaints nothing
// of it (drawn at once, it would show its old text again), each beat of its roll repaints only the figure's
// line, and at rest the screen shows what a fresh drawing does, the figure read out as the model has it.
// A figure that changes colour is repainted at once.
TEST_F(SensorsWindowScreenTest, AFigureThatRollsRepaintsOnlyAtTheBeatsOfItsRoll) {
    ReduceMotionOverride motion(false);
    const test::HeldPulse held; // the test steps the roll's frames
    auto readings = windowReadings();
    SensorCard* card = showReadings(readings);
    SensorSectionHeader* header = screen.header(SensorGroup::cpu);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->hottestText(), "hottest 69.0°C");
    double now = 1000;
    RollingFigures* rows = card->figures(0);
    auto* hottest = header->findChild<RollingFigures*>();
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(hottest, nullptr);
    rows->setClock([&now] { return now; });
    hottest->setClock([&now] { return now; });
    const QString firstRow = QString::fromStdString(SensorNaming::display(readings[0].name));

    // Where a figure is drawn, in the screen's coordinates: a row's value column and the header's right end.
    const QRectF firstValue = card->rowRect(0);
    const QRect rowFigure(
        card->mapTo(&screen, QPoint(int(firstValue.width()) - 20 - 76, int(firstValue.top()))),
        QSize(76, int(firstValue.height())));
    const QFontMetricsF hottestFont(Fonts::number(11));
    // (its text's advance from the header's right end and its side, and a little more for the ink)
    const int hottestWidth = int(std::ceil(hottestFont.horizontalAdvance("hottest 69.4°C"))) + 4 + 6;
    const QRect headerFigure(header->mapTo(&screen, QPoint(header->width() - hottestWidth, 0)),
                             QSize(hottestWidth, header->height()));

    const struct {
        const char* what;
        std::size_t reading;
        double celsius;
        RollingFigures* figures;
        QRect place;
        std::function<bool()> readsAsTheModel;
    } cases[] = {
        {"a row's figure", 0, 60.7, rows, rowFigure,
         [&] { return test::accessibleReading(card, firstRow) == "60.7°C"; }},
        {"the header's hottest", 9, 69.4, hottest, headerFigure,
         [&] { return header->accessibleName().endsWith("hottest 69.4°C"); }},
    };
    PaintsWithin paints(screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        paints.take();
        readings[c.reading].temp = c.celsius;
        f.model->sensorsFeed().update(readings, {});
        for (const auto& paint : paints.take()) {
            EXPECT_FALSE(paint.region.intersects(c.place)) << "the reading repainted the old figure";
        }
        ASSERT_TRUE(c.figures->isRolling());
        int beats = 0;
        for (; beats < 30 && c.figures->isTicking(); ++beats) {
            now += FramePulse::intervalMilliseconds / 1000.0;
            c.figures->tick();
            QRegion beat;
            for (const auto& paint : paints.take()) {
                beat += paint.region;
            }
            if (c.figures->isTicking()) {
                EXPECT_FALSE(beat.isEmpty()) << "beat " << beats;
            }
            EXPECT_TRUE(c.place.contains(beat.boundingRect()) || beat.isEmpty())
                << "beat " << beats << " beyond the figure: " << beat.boundingRect().x() << ","
                << beat.boundingRect().y() << " " << beat.boundingRect().width() << "x"
                << beat.boundingRect().height();
        }
        EXPECT_FALSE(c.figures->isRolling());
        EXPECT_GT(beats, 1);
        EXPECT_TRUE(c.readsAsTheModel());
        const QImage shown = screen.screen()->grabWindow(screen.winId()).toImage();
        const QImage fresh = screen.grab().toImage().convertToFormat(shown.format());
        ASSERT_EQ(shown.size(), fresh.size());
        EXPECT_LE(test::largestDifference(shown.copy(c.place), fresh.copy(c.place)), 2);
    }

    // Into the warm colours: the header's figure is drawn again at once.
    readings[9].temp = 80;
    f.model->sensorsFeed().update(readings, {});
    QRegion changed;
    for (const auto& paint : paints.take()) {
        changed += paint.region;
    }
    EXPECT_TRUE(changed.intersects(headerFigure));
}
