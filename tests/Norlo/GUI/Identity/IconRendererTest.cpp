#include <cmath>

#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Settings/IdentityStyles.h"
#include "Norlo/GUI/Catalogue/Snapshot.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Settings/AppIconTexts.h"
#include "support/Artefacts.h"

using namespace norlo;

namespace {

// The canvas point (in the 1024 units of the inset icon body) as a pixel of a side-pixel image.
QPoint pixelOf(double x, double y, int side) {
    double scale = side / 1024.0;
    double bx = 512 + (x - 512) * IconRenderer::bodyScale;
    double by = 512 + (y - 512) * IconRenderer::bodyScale;
    return {int(std::floor(bx * scale)), int(std::floor(by * scale))};
}

bool isWheat(QRgb p) {
    return std::abs(qRed(p) - 228) < 6 && std::abs(qGreen(p) - 179) < 6 && std::abs(qBlue(p) - 99) < 6;
}

TEST(IconRendererTest, SizeTiersFollowTheNominalSizeNotThePixels) {
    struct Case {
        int nominal;
        int scale;
        bool flatBackground;
        double hub; // canvas units; 0 for none
    };
    // Scales give large images so pixel probes land well inside each feature.
    const Case cases[] = {
        {16, 2, true, 0},    {16, 64, true, 0},   {17, 60, false, 70}, {32, 1, false, 70},
        {63, 16, false, 70}, {64, 16, false, 58}, {127, 8, false, 58}, {128, 8, false, 54},
    };
    for (const Case& c : cases) {
        QImage icon = IconRenderer::render(c.nominal, c.scale, AppIconStyle::classic);
        int side = c.nominal * c.scale;
        ASSERT_EQ(icon.size(), QSize(side, side)) << c.nominal << "@" << c.scale;
        // Transparent outside the rounded body.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(side / 2, side * 4 / 100)), 0);
        // The background near the top left of the body: flat bgOuter only in the smallest tier.
        QRgb corner = icon.pixel(pixelOf(180, 180, side));
        if (c.flatBackground) {
            EXPECT_EQ(QColor(corner), IconRenderer::bgOuter()) << c.nominal << "@" << c.scale;
        } else {
            EXPECT_NE(QColor(corner), IconRenderer::bgOuter()) << c.nominal << "@" << c.scale;
        }
        if (side < 256) {
            continue; // too few pixels to place the hub's edge
        }
        QRgb centre = icon.pixel(pixelOf(512, 512, side));
        EXPECT_EQ(isWheat(centre), c.hub > 0) << c.nominal << "@" << c.scale;
        if (c.hub > 0) {
            EXPECT_TRUE(isWheat(icon.pixel(pixelOf(512 + c.hub - 4, 512, side)))) << c.nominal;
            EXPECT_FALSE(isWheat(icon.pixel(pixelOf(512 + c.hub + 4, 512, side)))) << c.nominal;
        }
    }
    // The two 32-pixel icons differ: 16 at double scale is the smallest tier, 32 at single scale is not.
    EXPECT_NE(IconRenderer::render(16, 2, AppIconStyle::classic),
              IconRenderer::render(32, 1, AppIconStyle::classic));
}

TEST(IconRendererTest, StylesShareTheSmallArtAndPaintTheirOwnFrom64) {
    for (AppIconStyle style : allAppIconStyles()) {
        if (style == AppIconStyle::classic) {
            continue;
        }
        for (int nominal : {16, 17, 32, 63, 64, 128}) {
            QImage classic = IconRenderer::render(nominal, 2, AppIconStyle::classic);
            QImage styled = IconRenderer::render(nominal, 2, style);
            bool same = classic == styled;
            bool expectSame = nominal < 64 && (style != AppIconStyle::thermal || nominal < 17);
            EXPECT_EQ(same, expectSame) << toString(style) << " at " << nominal;
        }
    }
    // Thermal's small leading stadium is red.
    QImage thermal = IconRenderer::render(32, 8, AppIconStyle::thermal);
    QRgb lead = thermal.pixel(pixelOf(561, 321, 256)); // the leading stadium's middle, turned
    EXPECT_EQ(QColor(lead), IconRenderer::thermalLead());
}

TEST(IconRendererTest, MonochromeIsTheMarkAloneInOneColour) {
    QImage mono = IconRenderer::renderMonochrome(64, 2, Qt::black);
    ASSERT_EQ(mono.size(), QSize(128, 128));
    int inked = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            QRgb p = mono.pixel(x, y);
            if (qAlpha(p) > 0) {
                ++inked;
                EXPECT_EQ(qRed(p) | qGreen(p) | qBlue(p), 0) << "only black";
            }
        }
    }
    EXPECT_GT(inked, 128 * 128 / 10);
    // No body, background or hub: the corners are clear, and the mark is drawn on the full canvas without
    // the coloured icon's inset (the leading blade reaches 370 units up and right of the centre).
    EXPECT_EQ(qAlpha(mono.pixel(2, 2)), 0);
    double tip = 512 + 370 * std::cos(M_PI / 4);
    EXPECT_GT(qAlpha(mono.pixel(int(tip / 8), int((1024 - tip) / 8))), 0);
}

// The window icon lists only the sizes a window manager reads, which every window hands to the X server;
// any size asked for is drawn in its own tier at that size (a large one sharp, not scaled up), for a
// rectangle the square of its smaller side.
TEST(IconRendererTest, TheWindowIconListsTheSmallSizesAndDrawsAnyOther) {
    const QIcon icon = IconRenderer::applicationIcon(AppIconStyle::classic);
    QList<int> listed;
    for (const QSize& size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        listed.append(size.width());
    }
    EXPECT_EQ(listed, (QList<int>{16, 22, 24, 32, 48, 64, 128}));
    struct Case {
        QSize asked;
        int side;
    };
    for (const Case& c : {Case{{16, 16}, 16}, Case{{40, 40}, 40}, Case{{128, 128}, 128},
                          Case{{512, 512}, 512}, Case{{300, 200}, 200}}) {
        SCOPED_TRACE(testing::Message() << c.asked.width() << " x " << c.asked.height());
        const QImage drawn = icon.pixmap(c.asked, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected =
            IconRenderer::render(c.side, 1, AppIconStyle::classic).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(drawn.size(), QSize(c.side, c.side));
        EXPECT_TRUE(drawn == expected);
    }
    EXPECT_TRUE(icon.pixmap(QSize(0, 64), 1.0).isNull());
}

TEST(IconRendererTest, RefusesSizesNoImageCanHold) {
    for (auto [nominal, scale] : {std::pair{0, 1}, {-16, 2}, {16, 0}, {100000, 1}, {20000, 20000}}) {
        EXPECT_TRUE(IconRenderer::render(nominal, scale, AppIconStyle::classic).isNull())
            << nominal << "@" << scale;
        EXPECT_TRUE(IconRenderer::renderMonochrome(nominal, scale, Qt::black).isNull());
    }
}

TEST(IconRendererTest, StyleRawValuesAndLabels) {
    struct Case {
        const char* raw;
        std::optional<AppIconStyle> style;
        const char* label;
    };
    const Case cases[] = {{"classic", AppIconStyle::classic, "Classic"},
                          {"aurora", AppIconStyle::aurora, "Aurora"},
                          {"vortex", AppIconStyle::vortex, "Vortex"},
                          {"milled", AppIconStyle::milled, "Milled"},
                          {"thermal", AppIconStyle::thermal, "Thermal"},
                          {"Classic", std::nullopt, ""},
                          {"", std::nullopt, ""},
                          {"thermal ", std::nullopt, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(parseAppIconStyle(c.raw), c.style) << c.raw;
        if (c.style) {
            EXPECT_EQ(AppIconTexts::label(*c.style), c.label);
            EXPECT_FALSE(AppIconTexts::note(*c.style).empty());
        }
    }
}

// The sheet of every style at 128, 64, 32 and 16 points, for people to look at.
TEST(IconRendererTest, WritesTheIconStyleSheet) {
    QImage sheet = Snapshot::iconSheet();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet.save(QString::fromStdString(test::artefactPath("icon-styles.png").string())));
    EXPECT_TRUE(IconRenderer::render(512, 1, AppIconStyle::milled)
                    .save(QString::fromStdString(test::artefactPath("icon-milled-512.png").string())));
    EXPECT_TRUE(IconRenderer::render(512, 1, AppIconStyle::aurora)
                    .save(QString::fromStdString(test::artefactPath("icon-aurora-512.png").string())));
}

} // namespace
