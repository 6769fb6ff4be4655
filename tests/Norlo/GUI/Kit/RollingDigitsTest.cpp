#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "Norlo/AppCore/Platform/ThreadSleeps.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/OpaqueSurface.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/WholeSight.h"
#include "Norlo/GUI/Kit/X11FrameWindow.h"
#include "support/HeldPulse.h"
#include "support/ImageDifference.h"
#include "support/ShownWindow.h"

using namespace norlo;

namespace {

QFontMetricsF numberMetrics() {
    return QFontMetricsF(Fonts::number(13, QFont::Medium));
}

// The glyphs that are not at rest (lifted or faded), as "character rise opacity" texts.
std::vector<std::string> moving(const std::vector<RollingGlyph>& glyphs) {
    std::vector<std::string> out;
    for (const auto& g : glyphs) {
        if (g.rise != 0 || g.opacity != 1) {
            out.push_back(QString(g.character).toStdString() + " " + QString::number(g.rise).toStdString() +
                          " " + QString::number(g.opacity).toStdString());
        }
    }
    return out;
}

// What `how` paints with a black pen in `font` on a white image of `size`.
QImage blackOnWhite(QSize size, const QFont& font, const std::function<void(QPainter&)>& how) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    how(p);
    return image;
}

TEST(RollingDigitsTest, OnlyTheChangedCharactersMoveByTheirDirection) {
    struct Case {
        const char* from;
        const char* to;
        double progress;
        RollDirection direction;
        std::vector<std::string> moving;
    };
    const Case cases[] = {
        // one digit of a reading: only it leaves upward while its successor rises from below
        {"72.5°C", "72.6°C", 0, RollDirection::up, {"6 -1 0"}},
        {"72.5°C", "72.6°C", 0.5, RollDirection::up, {"5 0.5 0.5", "6 -0.5 0.5"}},
        {"72.5°C", "72.6°C", 1, RollDirection::up, {}},
        // counting down moves the other way
        {"72.5°C", "72.6°C", 0.5, RollDirection::down, {"5 -0.5 0.5", "6 0.5 0.5"}},
        // a longer text: paired from the right, the new leading digit and separator come in alone
        {"999",
         "1,000",
         0.5,
         RollDirection::up,
         {"1 -0.5 0.5", ", -0.5 0.5", "9 0.5 0.5", "0 -0.5 0.5", "9 0.5 0.5", "0 -0.5 0.5", "9 0.5 0.5",
          "0 -0.5 0.5"}},
        // a shorter one: the lost character leaves
        {"10", "9", 0.25, RollDirection::up, {"1 0.25 0.75", "0 0.25 0.75", "9 -0.75 0.25"}},
        // an unchanged text never moves
        {"2,180", "2,180", 0.5, RollDirection::up, {}},
        // out-of-range progress is clamped; not a number counts as the end
        {"1", "2", 7, RollDirection::up, {}},
        {"1", "2", std::nan(""), RollDirection::up, {}},
    };
    const QFontMetricsF fm = numberMetrics();
    for (const Case& c : cases) {
        auto glyphs = rollingGlyphs(c.from, c.to, c.progress, c.direction, fm, Qt::AlignLeft);
        EXPECT_EQ(moving(glyphs), c.moving) << c.from << " → " << c.to << " at " << c.progress;
    }
}

TEST(RollingDigitsTest, StillCharactersKeepTheirPlaceOrGlideWhenTheWidthChanges) {
    const QFontMetricsF fm = numberMetrics();
    const double digit = fm.horizontalAdvance("0");
    struct Case {
        Qt::Alignment alignment;
        const char* from;
        const char* to;
        double shiftAtEnd; // how far " RPM" travels, in digits
    };
    for (const Case& c :
         {Case{Qt::AlignLeft, "9 RPM", "10 RPM", 1}, Case{Qt::AlignRight, "9 RPM", "10 RPM", 0},
          Case{Qt::AlignLeft, "8 RPM", "9 RPM", 0}}) {
        auto xOfM = [&](double p) {
            for (const auto& g : rollingGlyphs(c.from, c.to, p, RollDirection::up, fm, c.alignment)) {
                if (g.character == 'M') {
                    EXPECT_EQ(g.rise, 0);
                    EXPECT_EQ(g.opacity, 1);
                    return g.x;
                }
            }
            ADD_FAILURE() << "no M";
            return 0.0;
        };
        const double start = xOfM(0);
        EXPECT_NEAR(xOfM(0.5) - start, c.shiftAtEnd * digit / 2, 1e-6) << c.from;
        EXPECT_NEAR(xOfM(1) - start, c.shiftAtEnd * digit, 1e-6) << c.from;
    }
}

TEST(RollingDigitsTest, RollRunsItsDurationEasedAndRestartsFromWhatShowsMost) {
    RollingText text;
    text.seconds = 0.3;
    text.set("1,200", 0, true);
    EXPECT_FALSE(text.isRolling(0)) << "the first text shows at once";

    text.set("1,210", 10, true);
    EXPECT_DOUBLE_EQ(text.progress(10), 0);
    EXPECT_NEAR(text.progress(10.15), EasedAnimation::ease(EasedAnimation::Curve::easeOut, 0.5), 1e-9);
    EXPECT_DOUBLE_EQ(text.progress(10.3), 1);
    EXPECT_FALSE(text.isRolling(10.3));

    // Early in a roll a new text takes over from the old one; late in it, from the new one.
    struct Case {
        double at;
        const char* from;
    };
    for (Case c : {Case{0.02, "1,200"}, Case{0.2, "1,210"}}) {
        RollingText t;
        t.set("1,200", 0, true);
        t.set("1,210", 1, true);
        t.set("1,220", 1 + c.at, true);
        EXPECT_EQ(t.from(), c.from) << c.at;
        EXPECT_DOUBLE_EQ(t.progress(1 + c.at), 0);
    }

    RollingText still;
    still.set("3", 0, true);
    still.set("4", 1, false);
    EXPECT_FALSE(still.isRolling(1)) << "a change that is not animated shows at once";
    EXPECT_EQ(still.text(), "4");
}

struct Clock {
    double now = 100;
};

// Figures of an owner 200 by 40, on a clock the test steps.
struct OwnedFigures {
    explicit OwnedFigures(bool shown = true) {
        owner.resize(200, 40);
        if (shown) {
            owner.show();
        }
        figures.setClock([this] { return clock.now; });
    }
    QWidget owner;
    Clock clock;
    RollingFigures figures{&owner};
};

TEST(RollingDigitsTest, FiguresTickOnlyWhileTheyRoll) {
    struct Case {
        const char* what;
        bool reduce;
        bool shown;
        bool rolls;
    };
    for (Case c : {Case{"moving", false, true, true}, Case{"reduce motion", true, true, false},
                   Case{"hidden", false, false, false}}) {
        ReduceMotionOverride motion(c.reduce);
        OwnedFigures owned(c.shown);
        Clock& clock = owned.clock;
        RollingFigures& figures = owned.figures;
        figures.setText(0, "61.0°C");
        EXPECT_FALSE(figures.isTicking()) << c.what << ": the first text";
        figures.setText(0, "61.2°C");
        EXPECT_EQ(figures.isTicking(), c.rolls) << c.what;
        EXPECT_EQ(figures.isRolling(), c.rolls) << c.what;
        EXPECT_EQ(figures.text(0), "61.2°C");
        clock.now += RollingFigures::defaultSeconds / 2;
        figures.tick();
        EXPECT_EQ(figures.isTicking(), c.rolls) << c.what << ": mid-roll";
        clock.now += RollingFigures::defaultSeconds;
        figures.tick();
        EXPECT_FALSE(figures.isRolling()) << c.what;
        EXPECT_FALSE(figures.isTicking()) << c.what << ": no timer once at rest";
    }
}

// The frame pulse beats every frame; a change comes at any moment between two beats. The roll's first beat
// shows it one frame on, so its beats fall alike whenever it began; the last frame of its duration, within a
// level of ink of the figure at rest, is not drawn: that beat brings it to rest. Beats a little early or
// late, or a first beat late, take no beat more.
TEST(RollingDigitsTest, ARollsFramesFallOnTheBeatsAndTheBeatAtItsEndBringsItToRest) {
    ReduceMotionOverride motion(false);
    constexpr double frame = FramePulse::intervalMilliseconds / 1000.0;
    // Seven frames of the roll and the eighth beat at rest.
    const int beats = int(std::lround(RollingFigures::defaultSeconds / frame)) - 1;
    struct Case {
        const char* what;
        double firstBeat; // after the change
        double skew;      // of the later beats from their places a frame apart
    };
    const Case cases[] = {
        {"changed just after a beat", 0.002, 0},          {"changed half-way between beats", frame / 2, 0},
        {"changed just before a beat", frame - 0.001, 0}, {"the later beats a little early", 0.004, -0.002},
        {"the later beats a little late", 0.004, 0.002},  {"the first beat late", frame + 0.012, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedFigures owned;
        Clock& clock = owned.clock;
        RollingFigures& figures = owned.figures;
        figures.setText(0, "1,180");
        const double changed = clock.now;
        figures.setText(0, "1,195");
        RollingText alone;
        alone.set("1,180", 0, true);
        alone.set("1,195", 0, true);
        const double first = changed + c.firstBeat;
        int ticked = 0;
        while (figures.isTicking() && ticked < 2 * beats) {
            clock.now = first + ticked * frame + (ticked > 0 ? c.skew : 0);
            figures.tick();
            ++ticked;
            if (ticked == 1) {
                // One frame on at least: where the same roll alone stands at that moment, or later.
                const double shown = std::max(frame, c.firstBeat);
                EXPECT_EQ(moving(figures.glyphs(0, numberMetrics())),
                          moving(alone.glyphs(shown, numberMetrics(), Qt::AlignLeft)));
            }
            if (ticked == beats - 1) {
                EXPECT_TRUE(figures.isRolling()) << "the beat before the end still rolls";
                EXPECT_FALSE(moving(figures.glyphs(0, numberMetrics())).empty());
            }
        }
        EXPECT_EQ(ticked, beats) << "beats the roll took, the one that brought it to rest among them";
        EXPECT_FALSE(figures.isRolling());
        EXPECT_TRUE(moving(figures.glyphs(0, numberMetrics())).empty());
    }
}

TEST(RollingDigitsTest, FigureAtRestDrawsAsPlainTextAndStillDigitsStayPutMidRoll) {
    ReduceMotionOverride motion(false);
    OwnedFigures owned;
    Clock& clock = owned.clock;
    RollingFigures& figures = owned.figures;
    const QFont font = Fonts::number(22, QFont::Medium);
    const QPointF origin(10, 30);
    auto draw = [&](const std::function<void(QPainter&)>& how) { return blackOnWhite({200, 40}, font, how); };
    auto plain = [&](const QString& s) { return draw([&](QPainter& p) { p.drawText(origin, s); }); };
    auto rolled = [&](const QString& s) {
        return draw([&](QPainter& p) { figures.paint(p, 0, origin, s); });
    };

    EXPECT_EQ(rolled("3,700"), plain("3,700")) << "at rest";
    QImage mid = rolled("3,701");
    clock.now += RollingFigures::defaultSeconds / 2;
    mid = rolled("3,701");
    EXPECT_NE(mid, plain("3,701"));
    EXPECT_NE(mid, plain("3,700"));
    // "3,70" is not touched by the roll.
    const int still = int(origin.x() + QFontMetricsF(font).horizontalAdvance("3,70"));
    EXPECT_EQ(mid.copy(0, 0, still, 40), plain("3,701").copy(0, 0, still, 40));
    clock.now += RollingFigures::defaultSeconds;
    EXPECT_EQ(rolled("3,701"), plain("3,701")) << "at the end";
}

// A roll is measured once, in the font it is drawn in: drawn in another font part-way through, its
// standing characters sit where that font puts them, right-aligned on the same anchor.
TEST(RollingDigitsTest, ARollDrawnInAnotherFontIsMeasuredAgain) {
    ReduceMotionOverride motion(false);
    QWidget owner;
    owner.resize(300, 60);
    owner.show();
    double now = 0;
    RollingFigures figures(&owner);
    figures.setClock([&now] { return now; });
    const QRectF box(0, 0, 280, 60);
    auto draw = [&](const QFont& font, const std::function<void(QPainter&)>& how) {
        return blackOnWhite({300, 60}, font, how);
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    figures.setText(0, "1,250");
    figures.setText(0, "1,260");
    now = RollingFigures::defaultSeconds / 2;
    for (const QFont& font : {Fonts::number(13), Fonts::number(26, QFont::Medium)}) {
        const QImage mid = draw(font, [&](QPainter& p) { figures.paint(p, 0, box, right, "1,260"); });
        const QImage plain = draw(font, [&](QPainter& p) { p.drawText(box, right, "1,260"); });
        // "1,2" stands still: the left part up to the rolling "6" is plain text.
        const QFontMetricsF m(font);
        const int still = int(box.right() - m.horizontalAdvance("60"));
        EXPECT_EQ(mid.copy(0, 0, still, 60), plain.copy(0, 0, still, 60)) << font.pointSizeF();
    }
}

// Each font's measures and laid-out glyphs are its own: a frame drawn in a font is the frame a fresh set of
// figures draws in it, whatever fonts the figure was drawn in before (also past the number of fonts kept
// apart, after which everything kept starts over).
TEST(RollingDigitsTest, AFrameInAFontDoesNotDependOnTheFontsDrawnBefore) {
    ReduceMotionOverride motion(false);
    QWidget owner;
    owner.resize(300, 60);
    owner.show();
    const QRectF box(0, 0, 280, 60);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const double mid = RollingFigures::defaultSeconds / 2;
    // A roll part-way through, drawn in `font` after the figure was drawn in each of `before`.
    auto frame = [&](const std::vector<QFont>& before, const QFont& font) {
        double now = 0;
        RollingFigures figures(&owner);
        figures.setClock([&now] { return now; });
        figures.setText(0, "1,250");
        figures.setText(0, "1,260");
        now = mid;
        for (const QFont& f : before) {
            blackOnWhite({300, 60}, f, [&](QPainter& p) { figures.paint(p, 0, box, right, "1,260"); });
        }
        return blackOnWhite({300, 60}, font, [&](QPainter& p) { figures.paint(p, 0, box, right, "1,260"); });
    };
    const QFont small = Fonts::number(13);
    const QFont large = Fonts::number(26, QFont::Medium);
    std::vector<QFont> many;
    for (int size = 8; size < 80; ++size) {
        many.push_back(Fonts::number(size));
    }
    struct Case {
        const char* what;
        std::vector<QFont> before;
        QFont font;
    };
    const Case cases[] = {
        {"small after large", {large}, small},
        {"large after small", {small}, large},
        {"small after large after small", {small, large}, small},
        {"the first of seventy-two fonts again", many, many.front()},
        {"the last of seventy-two fonts again", many, many.back()},
    };
    for (const Case& c : cases) {
        const QImage drawn = frame(c.before, c.font);
        EXPECT_EQ(drawn, frame({}, c.font)) << c.what;
        EXPECT_NE(drawn, frame({}, c.font == small ? large : small)) << c.what << ": the fonts draw apart";
    }
}

// A widget keeps the advances it measured for its figures' texts: a roll whose texts (or their beginnings)
// were met before, in this figure or another, in this font or another, draws the frame a fresh set of
// figures draws for it.
TEST(RollingDigitsTest, ARollOfTextsMetBeforeDrawsAsAFreshOne) {
    ReduceMotionOverride motion(false);
    QWidget owner;
    owner.resize(300, 60);
    owner.show();
    const QRectF box(0, 0, 280, 60);
    // Part-way through, in steps a double holds exactly, so that every roll is at the same progress.
    const double mid = 0.125;
    const QFont small = Fonts::number(13);
    const QFont large = Fonts::number(26, QFont::Medium);
    struct Roll {
        int index;
        QString from;
        QString to;
        QFont font;
        Qt::Alignment alignment;
    };
    // Draws each roll half-way in one set of figures; returns the frames.
    auto frames = [&](const std::vector<Roll>& rolls) {
        double now = 0;
        RollingFigures figures(&owner);
        figures.setClock([&now] { return now; });
        std::vector<QImage> out;
        for (const Roll& r : rolls) {
            figures.setText(r.index, r.from);
            now += 16;
            figures.setText(r.index, r.to);
            now += mid;
            out.push_back(blackOnWhite({300, 60}, r.font, [&](QPainter& p) {
                figures.paint(p, r.index, box, r.alignment | Qt::AlignVCenter, r.to);
            }));
            now += 16;
        }
        return out;
    };
    const std::vector<Roll> rolls = {
        {0, "72.5°C", "72.6°C", small, Qt::AlignRight},
        {0, "72.6°C", "71.9°C", small, Qt::AlignRight},
        {1, "71.9°C", "72.5°C", small, Qt::AlignLeft},
        {1, "72.5°C", "72.6°C", large, Qt::AlignRight},
        {0, "1,250 rpm", "1,260 rpm", large, Qt::AlignHCenter},
        {0, "1,260 rpm", "1,250 rpm", small, Qt::AlignHCenter},
        {1, "1,250 rpm", "999 rpm", small, Qt::AlignRight},
    };
    const std::vector<QImage> together = frames(rolls);
    for (std::size_t i = 0; i < rolls.size(); ++i) {
        EXPECT_EQ(together[i], frames({rolls[i]}).front())
            << rolls[i].from.toStdString() << " -> " << rolls[i].to.toStdString();
    }
}

// The largest difference of a colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb u = x.pixel(column, row);
            const QRgb v = y.pixel(column, row);
            largest = std::max({largest, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                                std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
        }
    }
    return largest;
}

// A frame part-way through a roll is each of its glyphs drawn alone at its place and opacity, clipped to
// the figure's line; whatever the painter's opacity and transform, and with a character the font's first
// face lacks (drawn from another face).
TEST(RollingDigitsTest, AMidRollFrameIsEachGlyphDrawnAloneAtItsPlaceAndOpacity) {
    ReduceMotionOverride motion(false);
    QWidget owner;
    owner.resize(240, 70);
    owner.show();
    struct Case {
        const char* what;
        QString from;
        QString to;
        double opacity;
        QTransform transform;
        double progress; // of the roll's time
    };
    const Case cases[] = {
        {"one digit", "hottest 71.8°C", "hottest 71.9°C", 1, {}, 0.5},
        {"a digit more, early", "9.9°C", "10.0°C", 1, {}, 0.1},
        {"late, the painter half opaque", "2,145 rpm", "2,161 rpm", 0.5, {}, 0.8},
        {"moved and scaled", "66.7°C", "67.2°C", 1, QTransform::fromTranslate(3.25, 1.5).scale(1.5, 1.5),
         0.4},
        {"a character from another face", "41.5 ℃", "41.6 ℃", 1, {}, 0.5},
        {"the other face's character arrives", "41.5°C", "41.6 ℃", 1, {}, 0.5},
    };
    const QFont font = Fonts::number(13, QFont::Medium);
    const QFontMetricsF metrics(font);
    const QPointF origin(12.3, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double now = 0;
        RollingFigures figures(&owner);
        figures.setClock([&now] { return now; });
        figures.setText(0, c.from);
        figures.setText(0, c.to);
        now = RollingFigures::defaultSeconds * c.progress;
        auto draw = [&](const std::function<void(QPainter&)>& how) {
            return blackOnWhite({240, 70}, font, [&](QPainter& p) {
                p.setTransform(c.transform);
                p.setOpacity(c.opacity);
                how(p);
            });
        };
        const QImage frame = draw([&](QPainter& p) { figures.paint(p, 0, origin, c.to); });
        const QImage alone = draw([&](QPainter& p) {
            const double width = std::max(metrics.horizontalAdvance(c.from), metrics.horizontalAdvance(c.to));
            p.setClipRect(QRectF(origin.x() - 1, origin.y() - metrics.ascent(), width + 2, metrics.height()));
            for (const RollingGlyph& g : figures.glyphs(0, metrics)) {
                p.setOpacity(c.opacity * g.opacity);
                p.drawText(QPointF(origin.x() + g.x, origin.y() - g.rise * metrics.height()),
                           QString(g.character));
            }
        });
        EXPECT_NE(frame, draw([&](QPainter& p) { p.drawText(origin, c.to); })) << "the roll shows";
        EXPECT_LE(largestDifference(frame, alone), 2);
    }
}

// Drawn under an opacity, Qt's raster engine blends a tall run of glyphs through spans it splits over its
// thread pool and waits for. A roll's fading characters, at two device pixels a point in a large face, are
// drawn without waiting for any other thread.
TEST(RollingDigitsTest, AFadingRollAtTwicePixelsWaitsForNoOtherThread) {
    ReduceMotionOverride motion(false);
    OwnedFigures owned;
    RollingFigures& figures = owned.figures;
    figures.setText(0, QStringLiteral("66.1°C"));
    figures.setText(0, QStringLiteral("67.8°C"));
    const double start = owned.clock.now;
    const QFont font = Fonts::number(26, QFont::Medium);
    QImage image(480, 140, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    auto frame = [&](double progress) {
        owned.clock.now = start + (RollingFigures::defaultSeconds * progress);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(QColor(30, 40, 60, 230));
        figures.paint(p, 0, QPointF(12.3, 50), QStringLiteral("67.8°C"));
    };
    frame(0.5); // the face and its glyphs loaded
    const long before = threadSleeps();
    for (int k = 0; k < 30; ++k) {
        frame(0.2 + (0.02 * k));
    }
    EXPECT_EQ(threadSleeps() - before, 0);
}

// A figure at rest draws exactly as drawText does, whatever the widget laid out before: the same text in
// another font, more texts than it keeps, a character from another face, a scaled painter.
TEST(RollingDigitsTest, AFigureAtRestDrawsAsPlainTextWhateverWasLaidOutBefore) {
    ReduceMotionOverride motion(true);
    QWidget owner;
    const QFont small = Fonts::number(11);
    const QFont large = Fonts::number(22, QFont::Medium);
    std::vector<QString> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(QString::number(20 + i / 10.0, 'f', 1) + "°C");
    }
    struct Case {
        const char* what;
        std::vector<QString> before; // drawn at rest in `small` first
        QString text;
        QFont font;
        QTransform transform;
    };
    const Case cases[] = {
        {"the same text in another font", {"72.5°C"}, "72.5°C", large, {}},
        {"after many texts, one of the first", many, many.front(), small, {}},
        {"after many texts, the last again", many, many.back(), small, {}},
        {"a character from another face", {}, "hottest 41.5 ℃", small, {}},
        {"scaled", {"1,250 rpm"}, "1,250 rpm", small, QTransform::fromScale(2, 2)},
    };
    const QPointF origin(6.5, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RollingFigures figures(&owner);
        for (const QString& text : c.before) {
            blackOnWhite({240, 60}, small, [&](QPainter& p) { figures.paint(p, 0, origin, text); });
        }
        auto draw = [&](const std::function<void(QPainter&)>& how) {
            return blackOnWhite({240, 60}, c.font, [&](QPainter& p) {
                p.setTransform(c.transform);
                how(p);
            });
        };
        EXPECT_EQ(draw([&](QPainter& p) { figures.paint(p, 0, origin, c.text); }),
                  draw([&](QPainter& p) { p.drawText(origin, c.text); }));
    }
}

TEST(RollingDigitsTest, FigureInABoxDrawsWhereTheBoxAlignedTextDid) {
    struct Case {
        double size;
        QRectF box;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {11, {0, 0, 180, 20}, Qt::AlignVCenter | Qt::AlignRight},
        {13, {4, 10, 150, 48}, Qt::AlignVCenter | Qt::AlignRight},
        {13, {0, 48.5, 170, 48}, Qt::AlignVCenter | Qt::AlignLeft},
        {24, {0, 14, 190, 30}, Qt::AlignBottom | Qt::AlignLeft},
        {15, {0, 26, 190, 18}, Qt::AlignBottom | Qt::AlignRight},
        {12, {3, 5, 120, 30}, Qt::AlignCenter},
        {12, {3, 5, 120, 30}, Qt::AlignTop | Qt::AlignLeft},
    };
    ReduceMotionOverride motion(true);
    QWidget owner;
    RollingFigures figures(&owner);
    for (const Case& c : cases) {
        const QFont font = Fonts::number(c.size, QFont::Medium);
        const QString text = "72.5°C";
        auto draw = [&](const std::function<void(QPainter&)>& how) {
            return blackOnWhite({200, 120}, font, how);
        };
        const QImage boxed = draw([&](QPainter& p) { p.drawText(c.box, int(c.alignment), text); });
        const QPointF baseline = boxedTextOrigin(QFontMetricsF(font), c.box, c.alignment, text);
        EXPECT_EQ(draw([&](QPainter& p) { p.drawText(baseline, text); }), boxed)
            << c.size << " in " << c.box.height() << ": from the baseline";
        EXPECT_EQ(draw([&](QPainter& p) { figures.paint(p, 0, c.box, c.alignment, text); }), boxed)
            << c.size << " in " << c.box.height() << ": a figure at rest";
    }
}

} // namespace

// After the first frame of a roll, drawn over the figure's whole place, the later frames repaint only
// where characters move, and what the screen shows after each frame is what a fresh drawing of the owner
// shows at that moment: the characters that stand still stay as the first frame drew them, and the end
// repaints the whole place as plain text.
TEST(RollingDigitsTest, ARollsLaterFramesRepaintWhereCharactersMoveAndShowTheWholeFrame) {
    ReduceMotionOverride motion(false);
    const test::HeldPulse held; // the test steps the roll's frames
    struct Owner : QWidget {
        QColor fill{250, 250, 248};
        RollingFigures* figures = new RollingFigures(this);
        QString text;
        Qt::Alignment alignment;
        QRegion painted;
        void draw(QPainter& p) {
            p.setFont(Fonts::number(13, QFont::Medium));
            p.setPen(QColor(10, 132, 255));
            figures->paint(p, 0, QRectF(10, 0, 200, height()), alignment | Qt::AlignVCenter, text);
        }
        void paintEvent(QPaintEvent* event) override {
            painted = event->region();
            QPainter p(this);
            p.fillRect(rect(), fill);
            draw(p);
        }
    };
    struct Case {
        const char* what;
        QString from;
        QString to;
        Qt::Alignment alignment;
        QString still; // a beginning that stands still, far from what moves (empty: all of it glides)
        // Drawn again by an opaque child over the owner, as a card's inside draws the card's figures: the
        // owner's own repaints stop beneath it.
        bool onOpaqueChild = false;
    };
    const Case cases[] = {
        {"a header's figure", "hottest 71.8°C", "hottest 71.9°C", Qt::AlignRight, "hottest"},
        {"a wider figure glides the rest", "9.9°C", "10.0°C", Qt::AlignRight, ""},
        {"left-aligned", "2,145 rpm", "2,161 rpm", Qt::AlignLeft, ""},
        {"centred, a digit fewer", "1,005", "998", Qt::AlignHCenter, ""},
        {"on an opaque child", "2,185", "2,183", Qt::AlignLeft, "", true},
        {"on an opaque child, a digit more", "998", "1,005", Qt::AlignRight, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(320, 80);
        auto* owner = new Owner;
        owner->setParent(&window);
        owner->setGeometry(30, 20, 240, 30);
        if (c.onOpaqueChild) {
            auto* inside = new OpaqueSurface(owner, [owner](QPainter& p, const QRegion&) { owner->draw(p); });
            inside->setFill(owner->fill);
            inside->setGeometry(5, 2, 230, 26);
        }
        owner->alignment = c.alignment;
        owner->text = c.from;
        double now = 100;
        owner->figures->setClock([&now] { return now; });
        ASSERT_TRUE(test::showPainted(window));
        auto shownMatchesFresh = [&](const char* when) {
            const QImage shown =
                window.screen()->grabWindow(window.winId()).toImage().copy(owner->geometry());
            const QRegion painted = owner->painted;
            const QImage fresh = owner->grab().toImage();
            EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                      fresh.convertToFormat(QImage::Format_RGB32))
                << when;
            owner->painted = painted;
        };
        owner->text = c.to;
        owner->figures->setText(0, c.to);
        owner->update();
        test::deliverPending();
        shownMatchesFresh("first frame");
        for (int frame = 1; frame <= 8; ++frame) {
            now += RollingFigures::defaultSeconds / 10;
            owner->figures->tick();
            test::deliverPending();
            shownMatchesFresh("mid-roll");
            if (!c.still.isEmpty()) {
                const QFontMetricsF metrics(Fonts::number(13, QFont::Medium));
                const double left = 210 - metrics.horizontalAdvance(c.to);
                EXPECT_FALSE(owner->painted.intersects(
                    QRectF(left, 0, metrics.horizontalAdvance(c.still) - 2, 30).toAlignedRect()))
                    << "frame " << frame << " repainted what stands still";
            }
        }
        now += RollingFigures::defaultSeconds;
        owner->figures->tick();
        test::deliverPending();
        EXPECT_FALSE(owner->figures->isRolling());
        shownMatchesFresh("at rest");
    }
}

// The frame a roll leaves out at its end, drawn at rest instead, is the figure at rest within 2/255, in the
// figures' sizes.
TEST(RollingDigitsTest, TheFrameARollLeavesOutAtItsEndLooksAsTheFigureAtRest) {
    ReduceMotionOverride motion(false);
    QWidget owner;
    owner.resize(200, 40);
    owner.show();
    constexpr double frame = FramePulse::intervalMilliseconds / 1000.0;
    for (const int size : {11, 13, 22, 28}) {
        SCOPED_TRACE(size);
        double now = 100;
        RollingFigures figures(&owner);
        figures.setClock([&now] { return now; });
        const QFont font = Fonts::number(size, QFont::Medium);
        auto draw = [&] {
            return blackOnWhite(QSize(220, 60), font,
                                [&](QPainter& p) { figures.paint(p, 0, QPointF(10, 42)); });
        };
        figures.setText(0, "1,180");
        figures.setText(0, "1,195");
        // Beats a little short of a frame apart: the roll comes to rest as late in its fade as it can.
        QImage left;
        for (int beat = 0; beat < 20 && figures.isTicking(); ++beat) {
            now += frame * 0.8;
            left = draw();
            figures.tick();
        }
        ASSERT_FALSE(figures.isRolling());
        EXPECT_LE(test::largestDifference(left, draw()), 2);
    }
}

// A window for a roll's frames that keeps them, where no X server takes them, and notes when it goes.
class KeptFrames : public X11FrameWindow {
public:
    KeptFrames(QWidget* owner, std::vector<std::string>* log) : X11FrameWindow(owner), log_(log) {}
    bool show(const QImage& frame, QPoint at, bool childrenClear) override {
        const double dpr = frame.devicePixelRatio();
        const QRect part = QRectF(QPointF(at) / dpr, QSizeF(frame.size()) / dpr).toAlignedRect();
        // Asked as the window asks: the owner's kept answer.
        if (!ownerSight().showsWhole(childrenClear, part)) {
            hide();
            return false;
        }
        last = frame;
        place = QRect(at, frame.size());
        shown_ = true;
        log_->push_back("frame");
        return true;
    }
    void hide() override {
        if (shown_) {
            log_->push_back("hide");
        }
        shown_ = false;
    }
    bool isShown() const override { return shown_; }
    QImage last;
    QRect place;

private:
    QWidget* owner() const { return static_cast<QWidget*>(parent()); }
    std::vector<std::string>* log_;
    bool shown_ = false;
};

// A figure's owner over a tinted parent, its other drawing beside the figure; the figure on the owner or
// on an opaque child of it.
struct FigureScene {
    struct Owner : QWidget {
        RollingFigures* figures = new RollingFigures(this);
        QString text;
        Qt::Alignment alignment = Qt::AlignRight;
        std::vector<std::string>* log = nullptr;
        QColor under{60, 60, 60};
        int drawnForFrames = 0; // the figure drawn for a window's frame, not into the backing store
        std::function<void(QPainter&)> before; // drawn before the figure
        std::function<void(QPainter&)> after;  // and after it
        void draw(QPainter& p) {
            // Only the figure's paints into the backing store, not a frame drawn for the window.
            const bool toStore = p.paintEngine()->paintDevice() == backingStore()->paintDevice();
            if (log != nullptr && toStore) {
                log->push_back("paint");
            }
            drawnForFrames += toStore ? 0 : 1;
            p.setFont(Fonts::number(13, QFont::Medium));
            p.setPen(palette().color(QPalette::Link));
            if (before) {
                before(p);
            }
            figures->paint(p, 0, QRectF(10, 0, 150, height()), alignment | Qt::AlignVCenter, text);
            if (after) {
                after(p);
            }
        }
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(QRect(0, 13, width(), 3), under); // crosses the figure's place
            draw(p);
        }
    };
    FigureScene(bool onOpaqueChild, double* now) {
        window.resize(260, 70);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(236, 240, 228));
        palette.setColor(QPalette::Link, QColor(10, 132, 255));
        window.setPalette(palette);
        owner = new Owner;
        owner->setParent(&window);
        owner->setGeometry(30, 20, 200, 30);
        // Stacked above the owner, beside the figure's place (as the rail's buttons stand).
        (new QWidget(&window))->setGeometry(200, 20, 30, 30);
        if (onOpaqueChild) {
            auto* inside = new OpaqueSurface(owner, [this](QPainter& p, const QRegion&) { owner->draw(p); });
            inside->setFill(QColor(250, 250, 248));
            inside->setGeometry(60, 2, 130, 26);
        }
        owner->figures->setClock([now] { return *now; });
    }
    QImage shown() const {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QWidget window;
    Owner* owner = nullptr;
};

// One beat of the same roll in both scenes: the windowed scene's frame (its window made by the beat, if
// not before) is what the painted one shows there.
void beatBoth(FigureScene& windowed, FigureScene& painted, double& now, KeptFrames* const& frames,
              int frame) {
    now += RollingFigures::defaultSeconds / 8;
    windowed.owner->figures->tick();
    painted.owner->figures->tick();
    test::deliverPending();
    ASSERT_NE(frames, nullptr);
    ASSERT_TRUE(frames->isShown()) << "frame " << frame;
    const QRect place = frames->place.translated(windowed.owner->pos());
    EXPECT_EQ(frames->last, painted.shown().copy(place)) << "frame " << frame;
}

// Where a window shows a roll's frames, each frame it is handed is what the owner, painting as before,
// puts on the screen at that moment over the same place (its parent's background and its other drawing
// with it); the backing store is left alone meanwhile. When the roll settles the window shows the figure
// at rest and stays, the place repainted through the backing store beneath it to the same pixels (no
// second frame put for it). The next roll shows in the same window.
TEST(RollingDigitsTest, ARollsFramesShownInAWindowOfTheirOwnAreWhatTheOwnerPaints) {
    ReduceMotionOverride motion(false);
    const test::HeldPulse held;
    struct Case {
        const char* what;
        QString from;
        QString to;
        QString then; // the next roll's
        bool onOpaqueChild;
    };
    const Case cases[] = {
        {"on the owner", "71.8°C", "71.9°C", "72.0°C", false},
        {"a digit more, on an opaque child", "998", "1,005", "987", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double now = 100;
        std::vector<std::string> log;
        FigureScene windowed(c.onOpaqueChild, &now);
        FigureScene painted(c.onOpaqueChild, &now);
        KeptFrames* frames = nullptr;
        int made = 0;
        windowed.owner->figures->setWindowMaker([&](QWidget* owner) {
            ++made;
            frames = new KeptFrames(owner, &log);
            return frames;
        });
        painted.owner->figures->setWindowMaker(nullptr);
        for (FigureScene* scene : {&windowed, &painted}) {
            scene->owner->text = c.from;
            ASSERT_TRUE(test::showPainted(scene->window));
        }
        windowed.owner->log = &log;
        for (const QString& to : {c.to, c.then}) {
            SCOPED_TRACE(to.toStdString());
            log.clear();
            for (FigureScene* scene : {&windowed, &painted}) {
                scene->owner->text = to;
                scene->owner->figures->setText(0, to);
            }
            const QImage before = windowed.shown();
            for (int frame = 1; frame <= 6; ++frame) {
                ASSERT_NO_FATAL_FAILURE(beatBoth(windowed, painted, now, frames, frame));
                const QRect place = frames->place.translated(windowed.owner->pos());
                EXPECT_NE(frames->last, before.copy(place)) << "frame " << frame << " shows the roll";
            }
            EXPECT_EQ(std::count(log.begin(), log.end(), "paint"), 0)
                << "the rolling frames painted the owner";
            EXPECT_EQ(windowed.shown(), before) << "the backing store beneath kept the figure as it was";

            now += RollingFigures::defaultSeconds;
            windowed.owner->figures->tick();
            painted.owner->figures->tick();
            test::deliverPending();
            EXPECT_TRUE(frames->isShown()) << "the window stays at rest";
            const QRect place = frames->place.translated(windowed.owner->pos());
            EXPECT_EQ(frames->last, painted.shown().copy(place)) << "the figure at rest";
            EXPECT_EQ(std::count(log.begin(), log.end(), "paint"), 1) << "the place repainted beneath";
            EXPECT_EQ(std::count(log.begin(), log.end(), "frame"), 7)
                << "a frame put again after the repaint";
            EXPECT_EQ(std::count(log.begin(), log.end(), "hide"), 0);
            EXPECT_EQ(windowed.shown(), painted.shown()) << "the backing store at rest";
        }
        EXPECT_EQ(made, 1) << "each roll made a window of its own";
    }
}

// A roll's frames drawn over its place kept from one drawing of it are, beat by beat, what the owner
// painting as before puts on the screen there, through a change of scheme, a resize and a change of the
// owner's drawing beneath the figure mid-roll; the place is drawn again only after such a change. Where the
// owner draws over the figure's box after it, or clips its painter, every frame is the whole place drawn
// anew.
TEST(RollingDigitsTest, ARollsFramesOverItsPlaceDrawnOnceAreWhatTheOwnerPaints) {
    ReduceMotionOverride motion(false);
    const test::HeldPulse held;
    using Change = std::function<void(FigureScene&)>;
    const Change none;
    const Change scheme = [](FigureScene& scene) {
        QPalette palette = scene.window.palette();
        palette.setColor(QPalette::Window, QColor(30, 34, 40));
        palette.setColor(QPalette::Link, QColor(255, 214, 10));
        scene.window.setPalette(palette);
    };
    const Change resize = [](FigureScene& scene) { scene.owner->resize(200, 25); };
    const Change beneath = [](FigureScene& scene) {
        scene.owner->under = QColor(180, 90, 20);
        scene.owner->update();
    };
    const std::function<void(QPainter&)> barOver = [](QPainter& p) {
        p.fillRect(QRectF(0, 16.5, 400, 2), QColor(200, 40, 40, 150));
    };
    const std::function<void(QPainter&)> clipped = [](QPainter& p) { p.setClipRect(QRect(0, 0, 400, 400)); };
    struct Case {
        const char* what;
        bool onOpaqueChild;
        std::function<void(QPainter&)> before; // of the figure
        std::function<void(QPainter&)> after;
        std::vector<Change> changes; // one a beat, from the second on
        // The owner's drawings of the figure for the roll's seven beats, the last bringing it to rest: one
        // for each place drawn (its box filled where the figure would be), one for each frame drawn whole.
        // The figure at rest is drawn over the place kept, where there is one.
        int drawings;
    };
    const Case cases[] = {
        {"on the owner", false, {}, {}, {}, 1},
        {"on an opaque child", true, {}, {}, {}, 1},
        {"a scheme, a resize, the drawing beneath", false, {}, {}, {scheme, none, resize, beneath}, 4},
        {"the same on an opaque child", true, {}, {}, {scheme, none, resize, beneath}, 4},
        {"a bar drawn over the figure after it", false, {}, barOver, {}, 1 + 7},
        {"the same on an opaque child", true, {}, barOver, {}, 1 + 7},
        {"a clipping painter", false, clipped, {}, {}, 1 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double now = 100;
        std::vector<std::string> log;
        FigureScene windowed(c.onOpaqueChild, &now);
        FigureScene painted(c.onOpaqueChild, &now);
        KeptFrames* frames = nullptr;
        windowed.owner->figures->setWindowMaker([&](QWidget* owner) {
            frames = new KeptFrames(owner, &log);
            return frames;
        });
        painted.owner->figures->setWindowMaker(nullptr);
        for (FigureScene* scene : {&windowed, &painted}) {
            scene->owner->text = "1,180 rpm";
            scene->owner->before = c.before;
            scene->owner->after = c.after;
            ASSERT_TRUE(test::showPainted(scene->window));
        }
        windowed.owner->drawnForFrames = 0;
        for (FigureScene* scene : {&windowed, &painted}) {
            scene->owner->text = "1,195 rpm";
            scene->owner->figures->setText(0, scene->owner->text);
        }
        for (int frame = 1; frame <= 7; ++frame) {
            if (frame >= 2 && std::size_t(frame - 2) < c.changes.size() &&
                c.changes[std::size_t(frame - 2)]) {
                for (FigureScene* scene : {&windowed, &painted}) {
                    c.changes[std::size_t(frame - 2)](*scene);
                }
                test::deliverPending();
            }
            ASSERT_NO_FATAL_FAILURE(beatBoth(windowed, painted, now, frames, frame));
        }
        EXPECT_EQ(windowed.owner->drawnForFrames, c.drawings);
    }
}

// A window of a roll whose owner is hidden, moved, covered or cut off goes at once or at the next beat,
// the owner painting where it now is; one whose owner's parent moved (a scroll) shows the frame again where
// the figure now is. Either way, at rest the backing store shows the figure where it is. Whether the place
// is seen whole is checked at the roll's first beat and again only after such a change, not at each beat,
// for the owner and for an opaque child the figure is drawn on.
TEST(RollingDigitsTest, AWindowOfARollGoesOrFollowsWhenItsOwnerIsHiddenOrMoved) {
    ReduceMotionOverride motion(false);
    const test::HeldPulse held;
    struct Case {
        const char* what;
        // `cover`: a sibling of the owner over its whole area, stacked beneath it.
        std::function<void(FigureScene&, QWidget& cover)> change;
        bool stays;      // the window stays through the change, showing the figure where it now is
        bool showsAgain; // the next frame shows in the window again
    };
    const Case cases[] = {
        {"the owner hidden", [](FigureScene& s, QWidget&) { s.owner->hide(); }, false, false},
        {"the owner moved", [](FigureScene& s, QWidget&) { s.owner->move(20, 30); }, false, true},
        {"cut off by its parent", [](FigureScene& s, QWidget&) { s.owner->move(100, 30); }, false, false},
        {"its parent narrowed to cut it off",
         [](FigureScene& s, QWidget&) { s.owner->parentWidget()->resize(150, 70); }, false, false},
        {"its parent scrolled", [](FigureScene& s, QWidget&) { s.owner->parentWidget()->move(0, -6); }, true,
         true},
        {"its parent scrolled it out of sight",
         [](FigureScene& s, QWidget&) { s.owner->parentWidget()->move(0, 30); }, false, false},
        {"a sibling raised over it", [](FigureScene&, QWidget& cover) { cover.raise(); }, true, false},
        {"a sibling added over it",
         [](FigureScene& s, QWidget&) {
             auto* added = new QWidget(s.owner->parentWidget());
             added->setGeometry(s.owner->geometry());
             added->show();
         },
         true, false},
        {"a sibling beneath it moved", [](FigureScene&, QWidget& cover) { cover.move(0, 0); }, true, true},
    };
    for (const bool onChild : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (onChild ? ", drawn on an opaque child" : ""));
            double now = 100;
            std::vector<std::string> log;
            FigureScene scene(onChild, &now);
            // A parent between the owner and the window, as a scrolled area's.
            auto* panel = new QWidget(&scene.window);
            panel->setGeometry(0, 0, 260, 70);
            scene.owner->setParent(panel);
            auto* cover = new QWidget(panel);
            cover->setGeometry(scene.owner->geometry());
            cover->stackUnder(scene.owner);
            KeptFrames* frames = nullptr;
            scene.owner->figures->setWindowMaker([&](QWidget* owner) {
                frames = new KeptFrames(owner, &log);
                return frames;
            });
            auto checks = [&] {
                int n = 0;
                for (const WholeSight* sight : frames->findChildren<WholeSight*>()) {
                    n += sight->checks();
                }
                return n;
            };
            scene.owner->text = "2,145";
            ASSERT_TRUE(test::showPainted(scene.window));
            scene.owner->text = "2,161";
            scene.owner->figures->setText(0, scene.owner->text);
            now += RollingFigures::defaultSeconds / 16;
            scene.owner->figures->tick();
            ASSERT_TRUE(frames != nullptr && frames->isShown());
            now += RollingFigures::defaultSeconds / 16;
            scene.owner->figures->tick();
            const int checked = checks();
            for (int beat = 0; beat < 2; ++beat) {
                now += RollingFigures::defaultSeconds / 16;
                scene.owner->figures->tick();
            }
            ASSERT_TRUE(frames->isShown());
            EXPECT_EQ(checks(), checked) << "beats with nothing changed";
            c.change(scene, *cover);
            EXPECT_EQ(frames->isShown(), c.stays);
            if (c.stays && c.showsAgain) {
                const QRect place = frames->place.translated(scene.owner->mapTo(&scene.window, QPoint()));
                EXPECT_EQ(frames->last,
                          scene.window.grab(place).toImage().convertToFormat(QImage::Format_RGB32));
            }
            test::deliverPending();
            now += RollingFigures::defaultSeconds / 16;
            scene.owner->figures->tick();
            test::deliverPending(); // a window that goes waits for the owner's repaint there
            EXPECT_EQ(frames->isShown(), c.showsAgain);
            if (scene.owner->isVisible()) {
                EXPECT_GT(checks(), checked) << "checked again after the change";
            }
            now += RollingFigures::defaultSeconds;
            scene.owner->figures->tick();
            test::deliverPending();
            // A window still showing the roll stays at rest, showing the figure there.
            EXPECT_EQ(frames->isShown(), c.showsAgain);
            if (scene.owner->isVisible()) {
                const QImage fresh = scene.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
                EXPECT_EQ(scene.shown(), fresh) << "at rest";
                if (frames->isShown()) {
                    const QRect place = frames->place.translated(scene.owner->mapTo(&scene.window, QPoint()));
                    EXPECT_EQ(frames->last, fresh.copy(place)) << "the window at rest";
                }
            }
        }
    }
}

// A figure's scene for the changes made while its window rests: the owner in a parent that can scroll, a
// sibling of the owner stacked beneath it that can be raised over it (and shows when it is).
struct RestingScene : FigureScene {
    RestingScene(bool onOpaqueChild, double* now) : FigureScene(onOpaqueChild, now) {
        panel = new QWidget(&window);
        panel->setGeometry(0, 0, 260, 70);
        owner->setParent(panel);
        cover = new QWidget(panel);
        cover->setAutoFillBackground(true);
        QPalette palette = cover->palette();
        palette.setColor(QPalette::Window, QColor(200, 40, 120));
        cover->setPalette(palette);
        cover->setGeometry(owner->geometry());
        cover->stackUnder(owner);
    }
    // Rolls the figure to `to` and brings it to rest.
    void roll(const QString& to, double& now) {
        owner->text = to;
        owner->figures->setText(0, to);
        for (int beat = 0; beat < 3; ++beat) {
            now += RollingFigures::defaultSeconds / 8;
            owner->figures->tick();
            test::deliverPending();
        }
        now += RollingFigures::defaultSeconds;
        owner->figures->tick();
        test::deliverPending();
    }
    QImage fresh() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QWidget* panel = nullptr;
    QWidget* cover = nullptr;
};

// What changes around a figure whose window rests between two rolls, and whether the window stays (showing
// what the backing store holds there) or goes.
struct RestingChange {
    const char* what;
    std::function<void(RestingScene&)> change;
    bool stays;
};

// After a change, the window shown normally again; false when the figure is hidden for good.
bool restoredForNextRoll(RestingScene& scene) {
    if (scene.window.isMinimized()) {
        scene.window.showNormal();
        test::deliverPending();
    }
    return scene.owner->isVisible();
}

std::vector<RestingChange> restingChanges() {
    auto colour = [](QWidget* w, QPalette::ColorRole role, QColor c) {
        QPalette palette = w->palette();
        palette.setColor(role, c);
        w->setPalette(palette);
    };
    return {
        {"nothing", [](RestingScene&) {}, true},
        {"the figure's colour, its text the same",
         [colour](RestingScene& s) { colour(s.owner, QPalette::Link, QColor(220, 60, 20)); }, true},
        {"the scheme",
         [colour](RestingScene& s) {
             colour(&s.window, QPalette::Window, QColor(30, 34, 40));
             colour(&s.window, QPalette::Link, QColor(255, 214, 10));
         },
         true},
        {"a text set without a roll",
         [](RestingScene& s) {
             s.owner->text = "1,207 rpm";
             s.owner->figures->setText(0, s.owner->text, false);
             // Where the figure is drawn: the owner, or the opaque child over it.
             s.owner->update();
             for (QWidget* child : s.owner->findChildren<QWidget*>()) {
                 child->update();
             }
         },
         true},
        {"the drawing beneath the figure",
         [](RestingScene& s) {
             s.owner->under = QColor(180, 90, 20);
             s.owner->update();
         },
         true},
        {"the figures forgotten, the owner drawing another text there",
         [](RestingScene& s) {
             s.owner->figures->clear();
             s.owner->text = "n/a";
             s.owner->update();
             for (QWidget* child : s.owner->findChildren<QWidget*>()) {
                 child->update();
             }
         },
         false},
        {"a sibling raised over it", [](RestingScene& s) { s.cover->raise(); }, false},
        {"its parent scrolled", [](RestingScene& s) { s.panel->move(0, -6); }, false},
        {"the owner hidden", [](RestingScene& s) { s.owner->hide(); }, false},
        {"the window minimised", [](RestingScene& s) { s.window.showMinimized(); }, false},
        {"the screen switched",
         [](RestingScene& s) {
             // As Qt tells the widgets of a window moved to another screen.
             QEvent changed(QEvent::ScreenChangeInternal);
             QCoreApplication::sendEvent(&s.window, &changed);
             for (QWidget* w : s.window.findChildren<QWidget*>()) {
                 QCoreApplication::sendEvent(w, &changed);
             }
         },
         false},
    };
}

// A figure at rest keeps its roll's window, showing the figure as the owner paints it there, with no frame
// put again once the place's repaint gives the same pixels. Whatever changes before the next roll leaves
// what one sees (the backing store, and the window's frame over it while it shows) equal to a fresh drawing
// of the window: a change of the owner's drawing there is followed by the window, and a change of where or
// whether the place is seen takes the window away. The next roll shows in the same window again where the
// place is seen whole, and rests there.
TEST(RollingDigitsTest, AFiguresWindowRestsBetweenRollsShowingWhatTheOwnerPaintsThere) {
    ReduceMotionOverride motion(false);
    const test::HeldPulse held;
    for (const bool onChild : {false, true}) {
        for (const RestingChange& c : restingChanges()) {
            SCOPED_TRACE(testing::Message() << c.what << (onChild ? ", drawn on an opaque child" : ""));
            double now = 100;
            std::vector<std::string> log;
            RestingScene scene(onChild, &now);
            KeptFrames* frames = nullptr;
            int made = 0;
            scene.owner->figures->setWindowMaker([&](QWidget* owner) {
                ++made;
                frames = new KeptFrames(owner, &log);
                return frames;
            });
            // What one sees: the backing store, and over it the window's frame while it shows.
            auto seen = [&] {
                QImage image = scene.shown();
                if (frames != nullptr && frames->isShown()) {
                    QPainter p(&image);
                    p.drawImage(frames->place.topLeft() + scene.owner->mapTo(&scene.window, QPoint()),
                                frames->last);
                }
                return image;
            };
            scene.owner->text = "1,180 rpm";
            ASSERT_TRUE(test::showPainted(scene.window));
            scene.roll("1,195 rpm", now);
            ASSERT_TRUE(frames != nullptr && frames->isShown()) << "the window rests";
            EXPECT_LE(test::largestDifference(seen(), scene.fresh()), 2) << "at rest";

            log.clear();
            c.change(scene);
            test::deliverPending();
            EXPECT_EQ(frames->isShown(), c.stays);
            EXPECT_LE(test::largestDifference(seen(), scene.fresh()), 2) << "after the change";
            if (std::string(c.what) == "nothing") {
                EXPECT_TRUE(log.empty()) << "a frame put or the window taken with nothing changed";
            }

            if (!restoredForNextRoll(scene)) {
                continue;
            }
            scene.roll("1,212 rpm", now);
            const bool seenWhole = X11FrameWindow::showsWhole(scene.owner, true);
            EXPECT_EQ(frames->isShown(), seenWhole) << "the next roll rests in its window";
            EXPECT_LE(test::largestDifference(seen(), scene.fresh()), 2) << "at rest again";
            EXPECT_EQ(made, 1);
        }
    }
}

// The top-level's child windows (the figures'), and how many of them are on the screen.
struct ChildWindows {
    std::vector<xcb_window_t> all;
    int viewable = 0;
};

ChildWindows childWindows(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    ChildWindows out;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(window.winId())), nullptr), &std::free);
    if (!tree) {
        return out;
    }
    const xcb_window_t* ids = xcb_query_tree_children(tree.get());
    out.all.assign(ids, ids + tree->children_len);
    for (const xcb_window_t id : out.all) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
        out.viewable += attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE ? 1 : 0;
    }
    return out;
}

// What the X server tells a connection of the test's own about a top-level and the windows in it: the
// children mapped and unmapped, and the exposures of any of them (each client hears the events it asks for).
class ServerEvents {
public:
    struct Counts {
        int maps = 0;
        int unmaps = 0;
        int exposures = 0;
    };
    explicit ServerEvents(xcb_window_t top) : c_(xcb_connect(nullptr, nullptr)) {
        listen(top, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }
    ~ServerEvents() { xcb_disconnect(c_); }
    ServerEvents(const ServerEvents&) = delete;
    ServerEvents& operator=(const ServerEvents&) = delete;
    void listen(xcb_window_t window, std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE) {
        xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
        take();
    }
    // What was heard since the last call, up to all the application has sent the server.
    Counts take() {
        X11FrameWindow::sync();
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        Counts counts;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            switch (event->response_type & ~0x80) {
            case XCB_MAP_NOTIFY:
                ++counts.maps;
                break;
            case XCB_UNMAP_NOTIFY:
                ++counts.unmaps;
                break;
            case XCB_EXPOSE:
                counts.exposures += reinterpret_cast<xcb_expose_event_t*>(event)->count == 0 ? 1 : 0;
                break;
            default:
                break;
            }
            std::free(event);
        }
        return counts;
    }

private:
    xcb_connection_t* c_;
};

// A figure's window through either transport, kept between rolls as the application's are.
RollingFigures::WindowMaker windowsThrough(X11FrameWindow::Transport transport) {
    return [transport](QWidget* owner) {
        return new X11FrameWindow(owner, transport, X11FrameWindow::WhenHidden::unmap);
    };
}

const char* transportName(X11FrameWindow::Transport transport) {
    return transport == X11FrameWindow::Transport::put ? "put" : "shared memory";
}

// On an X server (the test's own Xvfb; skipped elsewhere): what the screen shows over a rolling figure at
// each frame is what the window would paint there at that moment, and once the roll settled the figure's
// window stays on the screen showing the figure at rest. The next rolls show their frames in the same
// window, also where the figure narrows, without mapping or unmapping it: the server exposes nothing.
TEST(RollingDigitsTest, OnX11TheScreenShowsEachFrameOfARollAndTheFigureAtRest) {
    if (!X11FrameWindow::isAvailable()) {
        GTEST_SKIP() << "needs an X server";
    }
    ReduceMotionOverride motion(false);
    const test::HeldPulse held;
    for (const auto transport : {X11FrameWindow::Transport::put, X11FrameWindow::Transport::sharedMemory}) {
        for (const bool onOpaqueChild : {false, true}) {
            SCOPED_TRACE(testing::Message() << transportName(transport)
                                            << (onOpaqueChild ? ", on an opaque child" : ", on the owner"));
            double now = 100;
            FigureScene scene(onOpaqueChild, &now);
            scene.owner->figures->setWindowMaker(windowsThrough(transport));
            scene.owner->text = "1,180 rpm";
            ASSERT_TRUE(test::showPainted(scene.window));
            ServerEvents events(xcb_window_t(scene.window.winId()));
            auto fresh = [&scene] {
                return scene.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
            };
            std::vector<xcb_window_t> kept;
            for (const QString& to :
                 {QStringLiteral("1,195 rpm"), QStringLiteral("987 rpm"), QStringLiteral("1,002 rpm")}) {
                SCOPED_TRACE(to.toStdString());
                scene.owner->text = to;
                scene.owner->figures->setText(0, scene.owner->text);
                for (int frame = 1; frame <= 6; ++frame) {
                    now += RollingFigures::defaultSeconds / 8;
                    scene.owner->figures->tick();
                    test::deliverPending();
                    X11FrameWindow::sync();
                    const ChildWindows shown = childWindows(scene.window);
                    EXPECT_EQ(shown.all.size(), 1U) << "frame " << frame << ": the figure's window";
                    EXPECT_EQ(shown.viewable, 1) << "frame " << frame;
                    EXPECT_EQ(scene.shown(), fresh()) << "frame " << frame;
                }
                now += RollingFigures::defaultSeconds;
                scene.owner->figures->tick();
                test::deliverPending();
                X11FrameWindow::sync();
                const ChildWindows rest = childWindows(scene.window);
                EXPECT_EQ(rest.viewable, 1) << "at rest the window stays";
                EXPECT_EQ(scene.shown(), fresh()) << "at rest";
                const ServerEvents::Counts heard = events.take();
                if (kept.empty()) {
                    kept = rest.all;
                    ASSERT_EQ(kept.size(), 1U);
                    events.listen(kept.front());
                    EXPECT_EQ(heard.maps, 1) << "the first roll's window";
                    EXPECT_EQ(heard.unmaps, 0);
                } else {
                    EXPECT_EQ(rest.all, kept) << "the next roll showed in the window kept";
                    EXPECT_EQ(heard.maps, 0) << "a roll that found its window on the screen";
                    EXPECT_EQ(heard.unmaps, 0);
                    EXPECT_EQ(heard.exposures, 0);
                }
            }
        }
    }
}

// On an X server: whatever changes around a figure whose window rests between two rolls (each change of the
// table above), the screen then shows what the window paints, with the figure's window over it where it
// stays; the next roll rests equal to a fresh drawing again. Both transports.
TEST(RollingDigitsTest, OnX11AChangeBetweenRollsLeavesTheScreenAsTheWindowPaints) {
    if (!X11FrameWindow::isAvailable()) {
        GTEST_SKIP() << "needs an X server";
    }
    ReduceMotionOverride motion(false);
    const test::HeldPulse held;
    constexpr int boundMs = 20000; // a guard against a hang, not a timing check
    auto settlesToFresh = [](RestingScene& scene) {
        return QTest::qWaitFor(
            [&] {
                X11FrameWindow::sync();
                return test::largestDifference(scene.shown(), scene.fresh()) <= 2;
            },
            boundMs);
    };
    for (const auto transport : {X11FrameWindow::Transport::put, X11FrameWindow::Transport::sharedMemory}) {
        for (const RestingChange& c : restingChanges()) {
            SCOPED_TRACE(testing::Message() << transportName(transport) << ", " << c.what);
            double now = 100;
            RestingScene scene(false, &now);
            scene.owner->figures->setWindowMaker(windowsThrough(transport));
            scene.owner->text = "1,180 rpm";
            ASSERT_TRUE(test::showPainted(scene.window));
            scene.roll("1,195 rpm", now);
            X11FrameWindow::sync();
            ASSERT_EQ(childWindows(scene.window).viewable, 1) << "the window rests";
            ASSERT_EQ(scene.shown(), scene.fresh()) << "at rest";

            c.change(scene);
            test::deliverPending();
            X11FrameWindow::sync();
            EXPECT_EQ(childWindows(scene.window).viewable, c.stays ? 1 : 0);
            if (c.stays) {
                // The window's frame follows in the same pass as the paint beneath it.
                EXPECT_LE(test::largestDifference(scene.shown(), scene.fresh()), 2) << "after the change";
            } else {
                // Qt puts its backing store there again once it hears the place exposed.
                EXPECT_TRUE(settlesToFresh(scene)) << "after the change";
            }
            if (!restoredForNextRoll(scene)) {
                continue;
            }
            scene.roll("1,212 rpm", now);
            EXPECT_TRUE(settlesToFresh(scene)) << "at rest after the next roll";
        }
    }
}
