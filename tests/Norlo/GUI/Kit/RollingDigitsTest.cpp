#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "Norlo/AppCore/Platform/ThreadSleeps.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/OpaqueSurface.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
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
    // Waiting for the pool would come back in every attempt, about once a frame. A wait of this thread's own
    // that has nothing to do with the drawing (a page read back from disk on a loaded machine) would not:
    // one attempt of three in which the thirty frames waited for nothing passes.
    long fewest = std::numeric_limits<long>::max();
    for (int attempt = 0; attempt < 3 && fewest > 0; ++attempt) {
        const long before = threadSleeps();
        for (int k = 0; k < 30; ++k) {
            frame(0.2 + (0.02 * k));
        }
        fewest = std::min(fewest, threadSleeps() - before);
    }
    EXPECT_EQ(fewest, 0);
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
