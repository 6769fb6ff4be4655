#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include "Norlo/GUI/Panel/MenuBarItemImage.h"
#include "Norlo/GUI/Panel/MenuBarStrip.h"
#include "Norlo/GUI/Panel/TrayIconEngine.h"
#include "NorloCore/PanelPlacementRules.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;

namespace {

using S = NotchStat;

double luminance(QRgb c) {
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

MenuBarStripContent temperatureStrip(const std::string& text) {
    MenuBarStripContent c;
    c.stats = {S::icon, S::temperature};
    c.texts = {"", text};
    return c;
}

} // namespace

TEST(MenuBarStripTest, StatsFollowTheSavedOrderThenCaseOrder) {
    struct Case {
        std::vector<S> order;
        std::set<S> shown;
        std::vector<S> expected;
    };
    const Case cases[] = {
        {{S::fan0, S::temperature}, {S::temperature, S::fan0}, {S::fan0, S::temperature}},
        {{S::fan1},
         {S::icon, S::fan1, S::rail},
         {S::fan1, S::icon, S::rail}}, // missing from the order: at the end
        {{S::rail, S::rail, S::icon}, {S::rail, S::icon}, {S::rail, S::icon}}, // a repeated entry shows once
        {{S::icon, S::temperature}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orderedMenuBarStats(c.order, c.shown), c.expected);
    }
}

TEST(MenuBarStripTest, KnobSitsOnTheFillPoint) {
    struct Case {
        double celsius;
        double centre;
    };
    const Case cases[] = {{29, 0},   {30, 0},  {65, 37},       {100, 74},
                          {120, 74}, {NAN, 0}, {-INFINITY, 0}, {INFINITY, 74}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ThermalRail::knobOffset(c.celsius) + ThermalRail::knobWidth / 2, c.centre)
            << c.celsius;
    }
}

TEST(MenuBarStripTest, ContentFromModelAndSettings) {
    test::LanguageGuard english("en");
    test::ModelHarness harness;
    auto model = harness.make();
    AppSettings& settings = *harness.settings;

    // Temperature and fan0 on, fan0 first in the order.
    settings.setMenuBarStats({S::temperature, S::fan0});
    settings.setMenuBarOrder({S::fan0});
    SheetModelProbe::setFanDisplay(*model, {2400, 2500});
    MenuBarStripContent c = MenuBarStripContent::of(*model, settings);
    EXPECT_EQ(c.stats, (std::vector<S>{S::fan0, S::temperature}));
    EXPECT_EQ(c.text(S::fan0), "2,400");
    EXPECT_TRUE(c.usesTemplate);

    // With one display speed, fan1 shows the primary fan's smoothed speed.
    settings.setMenuBarStats({S::fan1});
    SheetModelProbe::setFanDisplay(*model, {2400});
    EXPECT_EQ(MenuBarStripContent::of(*model, settings).text(S::fan1), formatRPM(model->autoRpm()));

    // The template decision: a colourful icon that is not shown keeps the template.
    settings.setIconStyle(MenuBarIconStyle::colorful);
    settings.setMenuBarStats({S::temperature});
    EXPECT_TRUE(MenuBarStripContent::of(*model, settings).usesTemplate);
    settings.setMenuBarStats({S::temperature, S::icon});
    EXPECT_FALSE(MenuBarStripContent::of(*model, settings).usesTemplate);
    settings.setIconStyle(MenuBarIconStyle::monochrome);
    settings.setRailTint(RailTint::colorful);
    settings.setMenuBarStats({S::rail});
    EXPECT_FALSE(MenuBarStripContent::of(*model, settings).usesTemplate);
    settings.setRailTint(RailTint::monochrome);
    EXPECT_TRUE(MenuBarStripContent::of(*model, settings).usesTemplate);
}

TEST(MenuBarStripTest, FailedFanShowsADash) {
    test::ModelHarness harness;
    auto model = harness.make();
    model->setFanModes({SheetModel::Mode::constant, SheetModel::Mode::constant});
    SheetModelProbe::setFanDisplay(*model, {0, 2400});
    EXPECT_EQ(menuBarFanText(*model, 0), "\xE2\x80\x94");
    EXPECT_EQ(menuBarFanText(*model, 1), "2,400");
}

TEST(MenuBarItemImageTest, StripWidthAndItemLength) {
    MenuBarStripContent markOnly;
    const QImage mark = MenuBarItemImage::render(markOnly, true, 2);
    // Padding, the mark's 20-point slot, padding; the item is 8 points wider than its image.
    EXPECT_EQ(mark.width(), 2 * 28);
    EXPECT_DOUBLE_EQ(MenuBarItemImage::itemLength(mark), 36);

    MenuBarStripContent rail;
    rail.stats = {S::icon, S::rail};
    rail.texts = {"", ""};
    EXPECT_DOUBLE_EQ(MenuBarItemImage::stripSize(rail).width(), 4 + 20 + 8 + 74 + 4);
    // A missing screen renders at scale 2.
    EXPECT_EQ(MenuBarItemImage::render(rail, false, 0).devicePixelRatio(), 2);
}

TEST(MenuBarItemImageTest, TrayShowsTheStripOnlyWhileItsTextIsLegible) {
    MenuBarStripContent markOnly;
    EXPECT_EQ(TrayIconImage::shows(markOnly, 22), TrayIconImage::Shows::strip);
    EXPECT_EQ(TrayIconImage::shows(temperatureStrip("62°C"), 22), TrayIconImage::Shows::text);
    MenuBarStripContent fanOnly;
    fanOnly.stats = {S::rail, S::fan1};
    fanOnly.texts = {"", "2,400"};
    EXPECT_EQ(TrayIconImage::text(fanOnly), "2,400");
    MenuBarStripContent railOnly;
    railOnly.stats = {S::rail};
    railOnly.texts = {""};
    EXPECT_EQ(TrayIconImage::shows(railOnly, 22), TrayIconImage::Shows::mark);
    // The whole reading when it fits legibly; the unit letter goes first, never a digit.
    EXPECT_EQ(TrayIconImage::fittedLabel("62°C", 32), "62°C");
    const QString small = TrayIconImage::fittedLabel("162°F", 22);
    EXPECT_TRUE(small == "162°F" || small == "162°") << small.toStdString();
}

// The plate a caller keeps gives the same icon as one drawn whole, in every form and size; a plate of
// another size is not used.
TEST(MenuBarItemImageTest, TrayIconOnAKeptPlateIsTheIconDrawnWhole) {
    MenuBarStripContent railOnly;
    railOnly.stats = {S::rail};
    railOnly.texts = {""};
    const MenuBarStripContent forms[] = {temperatureStrip("62°C"), railOnly, MenuBarStripContent{}};
    for (const auto& content : forms) {
        for (int px : {16, 22, 32, 64}) {
            const QImage whole = TrayIconImage::render(content, px, 1);
            const QImage kept = TrayIconImage::plate(px, 1);
            const QImage wrongSize = TrayIconImage::plate(px * 2, 1);
            for (const QImage* plate : {&kept, &wrongSize}) {
                const QImage drawn = TrayIconImage::render(content, px, 1, plate);
                ASSERT_EQ(drawn.size(), whole.size());
                int worst = 0;
                for (int y = 0; y < px; ++y) {
                    for (int x = 0; x < px; ++x) {
                        const QRgb a = whole.pixel(x, y), b = drawn.pixel(x, y);
                        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    }
                }
                EXPECT_LE(worst, 1) << px << " px, form " << int(TrayIconImage::shows(content, px));
            }
        }
    }
}

// The tray's icon draws only the sizes asked for, each at the size asked for: a tray that paints it into
// its own square (20 px here, where no offered size fits) gets it drawn for that square, not a neighbour
// size scaled.
TEST(MenuBarItemImageTest, TrayIconDrawsOnlyTheSizesAskedForAtTheSizeAsked) {
    const MenuBarStripContent content = temperatureStrip("62°C");
    auto plates = std::make_shared<TrayIconEngine::Plates>();
    auto* engine = new TrayIconEngine(content, plates);
    const QIcon lazy(engine);
    EXPECT_EQ(engine->drawn(), 0) << "nothing drawn before the tray asks";

    struct Case {
        QSize requested;
        int drawnAt;
    } cases[] = {
        {{16, 16}, 16}, {{22, 20}, 20}, {{20, 20}, 20}, {{23, 23}, 23}, {{64, 64}, 64}, {{400, 400}, 256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrayIconEngine::sizeFor(c.requested), c.drawnAt) << c.requested.width();
        const QImage got = lazy.pixmap(c.requested).toImage().convertToFormat(QImage::Format_ARGB32);
        const QSize fitted = QSize(c.drawnAt, c.drawnAt).boundedTo(c.requested);
        EXPECT_EQ(got.size(), fitted) << c.requested.width() << "x" << c.requested.height();
        if (c.drawnAt == fitted.width()) {
            const QImage drawn =
                TrayIconImage::render(content, c.drawnAt, 1).convertToFormat(QImage::Format_ARGB32);
            EXPECT_TRUE(got == drawn) << c.requested.width() << "x" << c.requested.height();
        }
    }
    EXPECT_EQ(engine->drawn(), 5) << "16, 20, 23, 64 and 256 asked for (20 twice)";
    EXPECT_EQ(plates->size(), 5U) << "plates kept for the next readings";
}

// A tray sent pictures (StatusNotifierItem) picks one and scales it to its own size: Xfce's takes the
// largest and shows it at about 20 px. Every offered size carries the one design, so the reading stays as
// tall there as the small pictures draw it, and the same label whichever size was picked.
TEST(MenuBarItemImageTest, EveryOfferedSizeShownAtATraysSizeReadsAlike) {
    constexpr int shownAt = 20;
    // Rows of the scaled picture where the light text stands on the plate.
    const auto textRows = [](const QImage& image) {
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200 && c.lightness() > 170) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return bottom >= top ? bottom - top + 1 : 0;
    };
    MenuBarStripContent withFans = temperatureStrip("73°C");
    withFans.stats.push_back(S::fan0);
    withFans.texts.push_back("2,400");
    for (const MenuBarStripContent& content : {temperatureStrip("73°C"), withFans}) {
        const int smallest =
            textRows(TrayIconImage::render(content, shownAt, 1).convertToFormat(QImage::Format_ARGB32));
        ASSERT_GE(smallest, 6) << "the reading fills the plate at 20 px";
        for (int px : TrayIconEngine::pixelSizes) {
            const QImage scaled =
                TrayIconImage::render(content, px, 1)
                    .scaled(shownAt, shownAt, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32);
            EXPECT_GE(textRows(scaled), smallest - 2) << px << " px shown at " << shownAt;
        }
    }
}

TEST(MenuBarItemImageTest, TrayTextIsLegibleOnLightAndDarkPanels) {
    const QColor panels[] = {QColor(246, 245, 244), QColor(222, 222, 222), QColor(48, 48, 48),
                             QColor(0, 0, 0)};
    for (int px : {22, 32}) {
        const QImage icon = TrayIconImage::render(temperatureStrip("162°F"), px, 1);
        ASSERT_EQ(icon.size(), QSize(px, px));
        for (const QColor& panel : panels) {
            QImage shown(px, px, QImage::Format_RGB32);
            shown.fill(panel);
            QPainter(&shown).drawImage(0, 0, icon);
            // Text: the brightest pixel inside; plate: the pixel at its centre-left inner edge region.
            QRgb brightest = shown.pixel(px / 2, px / 2);
            int textLeft = px, textRight = -1;
            const QRgb plate = shown.pixel(2, 2 + px / 8);
            for (int y = 2; y < px - 2; ++y) {
                for (int x = 2; x < px - 2; ++x) {
                    const QRgb c = shown.pixel(x, y);
                    if (luminance(c) > luminance(brightest)) {
                        brightest = c;
                    }
                    if (contrast(c, plate) > 3) {
                        textLeft = std::min(textLeft, x);
                        textRight = std::max(textRight, x);
                    }
                }
            }
            EXPECT_GE(contrast(brightest, plate), 7.0) << px << " on " << panel.name().toStdString();
            // The label stands clear of the square's sides: nothing of it is cut away.
            EXPECT_GT(textLeft, 1) << px;
            EXPECT_LT(textRight, px - 2) << px;
            // The plate itself stands out from a light panel and is edged on a dark one.
            const QRgb corner = shown.pixel(px / 2, 0);
            EXPECT_GT(contrast(corner, panel.rgb()), 1.2) << px << " edge on " << panel.name().toStdString();
        }
    }
}
