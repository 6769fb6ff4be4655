/*
 * Pins down the look shared by the whole program: the colours of the dark and light themes, the
 * rule that picks between them, the shell that applies the choice to the application, and the
 * choice of fonts. Colours are compared with tables of literal values, so a changed shade has to
 * be changed here too. The shell test works on the palette and icon of the running QApplication,
 * which are global, while the font fallbacks are tested with made-up family lists and so don't
 * depend on what is installed.
 */
#include <cmath>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/GuiPlatformShell.h"
#include "Norlo/GUI/Kit/Theme.h"

using namespace norlo;

namespace {

void expectColor(const QColor& c, int r, int g, int b, double opacity, const char* what) {
    EXPECT_EQ(c.red(), r) << what;
    EXPECT_EQ(c.green(), g) << what;
    EXPECT_EQ(c.blue(), b) << what;
    // QColor keeps 16 bits a channel, so this tolerance is fine enough to notice an opacity
    // rounded to 8 bits: 0.16 would become 41/255, about 0.1608, and fail.
    EXPECT_NEAR(c.alphaF(), opacity, 1e-4) << what;
}

TEST(ThemeTest, ColourSetsHoldTheirValues) {
    struct Row {
        const char* name;
        // A pointer to member lets one row read the same field from both the dark and the light
        // theme.
        QColor Theme::*field;
        int dark[3];
        double darkOpacity;
        int light[3];
        double lightOpacity;
    };
    const std::vector<Row> rows = {
        {"canvas", &Theme::canvas, {12, 17, 22}, 1, {237, 241, 243}, 1},
        {"card", &Theme::card, {20, 28, 34}, 1, {255, 255, 255}, 1},
        {"well", &Theme::well, {26, 36, 43}, 1, {241, 245, 247}, 1},
        {"plotWell", &Theme::plotWell, {26, 36, 43}, 1, {241, 245, 247}, 1},
        {"chipBg", &Theme::chipBg, {26, 36, 43}, 1, {241, 245, 247}, 1},
        {"textPrimary", &Theme::textPrimary, {232, 240, 244}, 1, {18, 28, 36}, 1},
        {"textSecondary", &Theme::textSecondary, {138, 155, 166}, 1, {99, 115, 126}, 1},
        {"accent", &Theme::accent, {79, 168, 222}, 1, {30, 127, 184}, 1},
        {"accentSoft", &Theme::accentSoft, {79, 168, 222}, 0.16, {30, 127, 184}, 0.14},
        {"wheat", &Theme::wheat, {228, 179, 99}, 1, {184, 132, 47}, 1},
        {"hairline", &Theme::hairline, {255, 255, 255}, 0.075, {14, 26, 36}, 0.1},
        {"gridline", &Theme::gridline, {255, 255, 255}, 0.075, {14, 26, 36}, 0.09},
        {"dropLine", &Theme::dropLine, {232, 240, 244}, 0.35, {18, 28, 36}, 0.32},
        {"pointFill", &Theme::pointFill, {20, 28, 34}, 1, {255, 255, 255}, 1},
        {"onAccent", &Theme::onAccent, {4, 18, 27}, 1, {255, 255, 255}, 1},
        {"cardShadow", &Theme::cardShadow, {0, 0, 0}, 0.35, {16, 28, 38}, 0.08},
        {"minLabel", &Theme::minLabel, {228, 179, 99}, 0.8, {99, 115, 126}, 1},
        {"sidebar", &Theme::sidebar, {15, 22, 27}, 1, {228, 234, 238}, 1},
        {"divider", &Theme::divider, {255, 255, 255}, 0.075, {14, 26, 36}, 0.1},
        {"hot", &Theme::hot, {224, 102, 75}, 1, {194, 74, 49}, 1},
        {"chassis", &Theme::chassis, {10, 15, 20}, 1, {230, 235, 239}, 1},
        {"chassis2", &Theme::chassis2, {17, 26, 33}, 1, {17, 26, 33}, 1},
    };
    // The sizes match only while Theme holds nothing but QColor fields, one for each row, so a new
    // field needs a new row.
    ASSERT_EQ(rows.size() * sizeof(QColor), sizeof(Theme)); // every field is in the table
    for (const auto& row : rows) {
        expectColor(Theme::dark().*row.field, row.dark[0], row.dark[1], row.dark[2], row.darkOpacity,
                    row.name);
        expectColor(Theme::light().*row.field, row.light[0], row.light[1], row.light[2], row.lightOpacity,
                    row.name);
    }
    EXPECT_EQ(Theme::light().card, QColor(Qt::white));
    // Comparing addresses shows that of() hands out the one shared theme and not a copy.
    EXPECT_EQ(&Theme::of(true), &Theme::dark());
}

TEST(ThemeTest, SharedColoursPaletteIndexAndRamp) {
    expectColor(Theme::powerViolet(), 154, 140, 224, 1, "powerViolet");
    expectColor(Theme::gpuTeal(), 99, 194, 168, 1, "gpuTeal");
    ASSERT_EQ(Theme::chartPalette().size(), 6u);
    expectColor(Theme::chartColor(0), 224, 138, 84, 1, "0");
    // The index wraps round the six colours in both directions: 7 gives 1, -1 gives 5 and -12
    // gives 0. A bare % would leave -1 negative in C++.
    EXPECT_EQ(Theme::chartColor(7), Theme::chartPalette()[1]);
    EXPECT_EQ(Theme::chartColor(-1), Theme::chartPalette()[5]);
    EXPECT_EQ(Theme::chartColor(-12), Theme::chartPalette()[0]);
    const auto& stops = Theme::rampStops();
    std::vector<double> at;
    for (const auto& s : stops) {
        at.push_back(s.first);
    }
    // Compared exactly and in order, so each position must be the very same literal.
    EXPECT_EQ(at, (std::vector<double>{0, 0.143, 0.357, 0.571, 0.786, 0.929, 1.0}));
    expectColor(stops[3].second, 228, 179, 99, 1, "ramp 0.571");
    expectColor(stops.back().second, 217, 88, 74, 1, "ramp end");
}

// The forced word wins over the setting, and the setting over the palette, which decides only
// under Appearance::system.
TEST(ThemeTest, DarkSchemeDecision) {
    QPalette darkPalette = Theme::dark().palette();
    QPalette lightPalette = Theme::light().palette();
    struct Case {
        Appearance setting;
        std::optional<std::string> forced;
        // Points at the two palettes above, which must outlive the table.
        const QPalette* palette;
        bool dark;
    };
    const std::vector<Case> cases = {
        {Appearance::system, std::nullopt, &darkPalette, true},
        {Appearance::system, std::nullopt, &lightPalette, false},
        {Appearance::dark, std::nullopt, &lightPalette, true},
        {Appearance::light, std::nullopt, &darkPalette, false},
        {Appearance::light, "dark", &lightPalette, true},
        {Appearance::dark, "light", &darkPalette, false},
        {Appearance::light, "Dark", &darkPalette, false}, // only the exact word forces
    };
    // In the last case "Dark" is not the exact word, so it is ignored and the light setting
    // decides, even against a dark palette.
    for (const auto& c : cases) {
        EXPECT_EQ(Theme::isDarkScheme(c.setting, c.forced, *c.palette), c.dark) << c.forced.value_or("-");
    }
}

TEST(ThemeTest, ShellAppliesAndRestoresTheAppearance) {
    // Taken before the shell changes anything, as the palette belongs to the whole application.
    // Going back to Appearance::system at the end must bring this window colour back.
    QPalette original = QGuiApplication::palette();
    GuiPlatformShell shell;
    ASSERT_TRUE(shell.hasApplication());
    shell.setAppearance(Appearance::dark);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), Theme::dark().canvas);
    shell.setAppearance(Appearance::light);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), Theme::light().canvas);
    shell.setAppearance(Appearance::system);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), original.color(QPalette::Window));

    int rendered = 0;
    // The shell doesn't draw the icon itself but asks this function for it. The counter shows that
    // setting the renderer and then choosing a style costs one rendering in all.
    shell.setIconRenderer([&](AppIconStyle) {
        ++rendered;
        // The icon needs real pixels, since the check below is that the window icon is not null.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return QIcon(QPixmap::fromImage(image));
    });
    shell.setApplicationIcon(AppIconStyle::aurora);
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(shell.iconStyle(), AppIconStyle::aurora);
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

TEST(FontsTest, JetBrainsMonoIsFoundAndUsed) {
    // Whether the family is installed depends on the machine, so its absence skips the test
    // instead of failing it.
    if (!QFontDatabase::families().contains("JetBrains Mono")) {
        GTEST_SKIP() << "fonts-jetbrains-mono is not installed (tools/setup installs it)";
    }
    EXPECT_TRUE(Fonts::hasJetBrains());
    QFont f = Fonts::mono(11, QFont::Normal);
    EXPECT_EQ(f.family(), "JetBrains Mono");
    EXPECT_EQ(f.pixelSize(), 11);
    // QFont::family() only repeats the name asked for; QFontInfo tells which family Qt really
    // matched.
    EXPECT_EQ(QFontInfo(f).family(), "JetBrains Mono");
}

TEST(FontsTest, FallbacksFollowTheInstalledFamilies) {
    // Passing false asks for the font as if JetBrains Mono were missing, so the fallback is tested
    // even where it is installed. Size and weight must carry over, and the font must still be
    // fixed pitch.
    QFont system = Fonts::mono(10, QFont::Bold, false);
    EXPECT_EQ(system.pixelSize(), 10);
    EXPECT_EQ(system.weight(), QFont::Bold);
    EXPECT_TRUE(system.fixedPitch());
    EXPECT_NE(system.family(), "JetBrains Mono");

    // The name must match whole and in the same case: neither a longer family name nor a
    // lower-case one counts.
    EXPECT_FALSE(Fonts::containsJetBrains({"JetBrains Mono NL", "jetbrains mono"}));
    EXPECT_TRUE(Fonts::containsJetBrains({"DejaVu Sans", "JetBrains Mono"}));
    EXPECT_EQ(Fonts::pickDisplayFamily({"Inter Tight"}), "Inter Tight");
    // "e-Ukraine Head" is preferred over "Inter Tight" although it stands later in the list.
    EXPECT_EQ(Fonts::pickDisplayFamily({"Inter Tight", "e-Ukraine Head"}), "e-Ukraine Head");
    // "Inter" is not taken for "Inter Tight"; with no match the answer is nullopt.
    EXPECT_EQ(Fonts::pickDisplayFamily({"Inter"}), std::nullopt);
}

} // namespace
