#pragma once
// Rolling digits, the transition of live figures: when a figure's text changes, each character that differs
// slides out of its place and its successor slides in (upward when counting up, downward when counting
// down), both fading; characters that stay the same do not move. Texts are paired from their right ends,
// where units and decimals sit, so "72.5°C" → "72.6°C" moves only the "5".

#include <functional>
#include <map>
#include <vector>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QRawFont>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <QWidget>

namespace norlo {

enum class RollDirection { up, down };

// One character of a figure at a moment of its roll.
struct RollingGlyph {
    QChar character;
    // Left edge, relative to the anchor the text is aligned on.
    double x = 0;
    // How far the glyph is lifted, in lines (positive: up; an incoming glyph counting up starts at -1).
    double rise = 0;
    double opacity = 1;

    bool operator==(const RollingGlyph&) const = default;
};

// One character's part in a roll, measured once: it stays (gliding from one place to another when the
// width changes), leaves from its place or arrives at its place. Places are left edges relative to the
// anchor.
struct RollPart {
    enum class Kind { stays, leaves, arrives };
    QChar character;
    double from = 0;
    double to = 0;
    Kind kind = Kind::stays;
};

// The parts of a roll from `from` to `to` laid out by `metrics` and aligned by `alignment`.
std::vector<RollPart> rollParts(const QString& from, const QString& to, const QFontMetricsF& metrics,
                                Qt::Alignment alignment);
// The same with each text's advance (and each of its prefixes') given by `advance`, which may keep what it
// measured: a figure's prefixes mostly recur from one reading to the next.
std::vector<RollPart> rollParts(const QString& from, const QString& to,
                                const std::function<double(const QString&)>& advance,
                                Qt::Alignment alignment);
// The same with each character's place given: `fromPlaces[i]` is the left edge of character i of `from`
// from the text's left end, and its last entry the text's advance (one more entry than characters);
// `toPlaces` likewise.
std::vector<RollPart> rollParts(const QString& from, const std::vector<double>& fromPlaces, const QString& to,
                                const std::vector<double>& toPlaces, Qt::Alignment alignment);
// The glyphs of the parts at an eased progress in [0, 1).
std::vector<RollingGlyph> glyphsAt(const std::vector<RollPart>& parts, double progress,
                                   RollDirection direction);

// The glyphs of a roll from `from` to `to` at the eased progress (0: all of `from`, 1: all of `to`), laid
// out by `metrics` and aligned on the anchor by `alignment` (left, right or horizontally centred).
// Characters that stay glide from their old place to their new one, which is no move at all when the
// width did not change.
std::vector<RollingGlyph> rollingGlyphs(const QString& from, const QString& to, double progress,
                                        RollDirection direction, const QFontMetricsF& metrics,
                                        Qt::Alignment alignment);

// The left end of the baseline of one line of text that QPainter::drawText aligns in a box.
QPointF boxedTextOrigin(const QFontMetricsF& metrics, const QRectF& box, Qt::Alignment alignment,
                        const QString& text);
// The same for a line already measured: its advance `width`, its font's `ascent` and `descent`.
QPointF boxedTextOrigin(double width, double ascent, double descent, const QRectF& box,
                        Qt::Alignment alignment);

// One figure's text and its roll in time.
class RollingText {
public:
    // Takes a new text at `now` (seconds). A changed text rolls when `animate` is true, else it is shown
    // at once. A change during a roll starts over from the text that showed most.
    void set(const QString& text, double now, bool animate);
    // Ends a roll at once.
    void settle() { start_ = -1; }
    // Moves a roll's start back so that at `now` at least `elapsed` seconds of it have passed (a roll
    // that is already further on, or none, is left as it is).
    void advance(double now, double elapsed);
    const QString& text() const { return to_; }
    // The text it rolls from (the text itself at rest).
    const QString& from() const { return start_ < 0 ? to_ : from_; }
    // The eased progress at `now`: 1 once the roll is over (or none ran).
    double progress(double now) const;
    bool isRolling(double now) const { return progress(now) < 1; }
    std::vector<RollingGlyph> glyphs(double now, const QFontMetricsF& metrics, Qt::Alignment alignment) const;

    double seconds = 0.3;
    RollDirection direction = RollDirection::up;

private:
    QString from_;
    QString to_;
    bool hasText_ = false;
    double start_ = -1; // no roll
};

// The rolling figures of one widget: it draws them and repaints just their places while any of them
// rolls. No timer runs while nothing rolls; under reduce motion, or while the widget cannot be seen, a
// change shows at once. A roll's frames repaint through the window's repaint, only where its characters
// move once its first frame drew the whole place.
class RollingFigures : public QObject {
    Q_OBJECT
public:
    // Live figures: an ease-out short enough to finish between two readings a second apart.
    static constexpr double defaultSeconds = 0.3;

    explicit RollingFigures(QWidget* owner, double seconds = defaultSeconds,
                            RollDirection direction = RollDirection::up);
    ~RollingFigures() override;
    RollingFigures(const RollingFigures&) = delete;
    RollingFigures& operator=(const RollingFigures&) = delete;

    // Sets figure `index` to `text`, rolling the characters that changed (unless `animate` is false: a
    // change the user makes by pointing, such as a hover readout, shows at once).
    void setText(int index, const QString& text, bool animate = true);
    QString text(int index) const;
    // The advance of figure `index`'s text in the font it was last drawn in (measured once per text, so a
    // unit placed after it needs no second layout); 0 before it was drawn.
    double measuredWidth(int index) const;
    // Draws figure `index` with the painter's font and pen at `origin`, the left end of its baseline (the
    // point QPainter::drawText takes), so a figure at rest is drawn exactly as plain text. `alignment` says
    // which end stays put while a roll changes the width: the left end, the right end or the middle.
    // A text passed here that differs from the figure's sets it first.
    void paint(QPainter& painter, int index, QPointF origin, Qt::Alignment alignment = Qt::AlignLeft);
    void paint(QPainter& painter, int index, QPointF origin, const QString& text,
               Qt::Alignment alignment = Qt::AlignLeft);
    // Draws figure `index` aligned in `box` as QPainter::drawText(box, alignment, text) does (one line).
    void paint(QPainter& painter, int index, const QRectF& box, Qt::Alignment alignment, const QString& text);
    // Ends every roll at once and forgets the figures (a widget that rebuilds its content).
    void clear();

    bool isRolling() const;
    bool isRolling(int index) const;
    // Whether figure `index` was drawn, so that a roll of it repaints its place by itself.
    bool isPlaced(int index) const;
    // Ticking on the shared frame timer of the rolling figures (it runs while any figure rolls).
    bool isTicking() const;
    // The glyphs figure `index` shows now (tests).
    std::vector<RollingGlyph> glyphs(int index, const QFontMetricsF& metrics,
                                     Qt::Alignment alignment = Qt::AlignLeft) const;

    // Seconds of a steady clock (tests replace it to step the rolls).
    void setClock(std::function<double()> now) { now_ = std::move(now); }
    // One frame: repaints the rolling figures and stops the timer once none rolls.
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A figure's texts as measured in one font and alignment, kept while they stay the same: a roll's
    // frames only move what was measured at its start.
    struct Measure {
        int font = -1; // fontId()
        Qt::Alignment alignment;
        QString from;
        QString to;
        double fromWidth = 0;
        double toWidth = 0;
        double ascent = 0;
        double descent = 0;
        double height = 0;
        std::vector<RollPart> parts;  // measured only once a roll needs them
        std::vector<double> advances; // each part's character's advance
        // Each part's glyph in the font's first face, for drawing a frame's glyphs in runs; empty when a
        // character needs another face (the characters are then drawn one by one).
        std::vector<quint32> glyphIds;
        // Where the characters that move lie, left of the first to right of the last, from the anchor
        // (none: `movingRight` below `movingLeft`).
        double movingLeft = 0;
        double movingRight = -1;
        bool hasParts = false;
    };
    struct Figure;
    // Maps the painter's coordinates to the owner's, and notes a child of the owner drawn on.
    QTransform toOwner(Figure& figure, const QPainter& painter) const;
    // Asks for a repaint of `place` (owner's coordinates) where the figure is drawn.
    void repaint(const Figure& figure, const QRectF& place) const;
    struct Figure {
        RollingText text;
        bool moving = false;      // rolling, or owed its resting repaint
        bool awaitsFrame = false; // a roll begun since the last tick
        QRectF area; // where it was last drawn (owner's coordinates), for the repaints of its roll
        // The opaque child of the owner it is drawn on, if any: the owner's repaints do not reach beneath
        // such a child, so the roll's frames are asked of it.
        QPointer<QWidget> surface;
        // Within `area`, where the characters that move in this roll are drawn, once a frame of it was
        // drawn whole: the later frames repaint only there. Empty: the whole area.
        QRectF movingArea;
        Measure measure;
    };
    void finishAll();
    // The figure at `progress` drawn with the painter's state; characters of a cell outside `painting`
    // are left out unless `whole`.
    void drawRoll(QPainter& painter, const Figure& figure, const Measure& measure, int fontId,
                  const QFont& font, QPointF origin, const QRectF& box, const QTransform& toOwner,
                  double progress, bool whole, const QRegion& painting);

    // A small number for each font the figures are drawn in, the same for fonts that draw alike (their
    // keys are equal), never reused: a figure's measure keeps the id it was made in. The last font is
    // remembered, so a frame compares fonts rather than building keys.
    int fontId(const QFont& font);
    // The figure's texts measured in the painter's font.
    Measure& measured(Figure& figure, const QFont& font, int fontId, Qt::Alignment alignment);
    // Notes where the figure is drawn; returns the line's box, in the painter's coordinates.
    static QRectF note(Figure& figure, const QTransform& toOwner, const Measure& measure, QPointF origin,
                       Qt::Alignment alignment);

    // A text laid out once in a font: where each of its characters starts (and, last, its advance), and
    // its glyphs as drawText places them. A roll's set-up places every character by it, and the figure at
    // rest is drawn from it without shaping the text again at every paint; readings wander over a few
    // tenths, so their texts recur.
    struct Laid {
        std::vector<double> places;
        QList<QGlyphRun> runs; // placed from the top of the line
        double ascent = 0;     // the line's, where the runs' baseline lies
        double width() const { return places.back(); }
    };
    const Laid& laidOut(int fontId, const QFont& font, const QString& text);
    // The font's first face, for drawing a frame's glyphs in runs; invalid where there is none.
    const QRawFont& rawFont(int fontId, const QFont& font);

    QPointer<QWidget> owner_;
    // The region of the owner's paint event under way (a painter on the owner exists only within one): a
    // character of a roll wholly outside it is not drawn.
    QRegion painting_;
    double seconds_;
    RollDirection direction_;
    std::map<int, Figure> figures_;
    // The fonts told apart, laid-out texts and glyphs, kept for the figures of every widget (the interface
    // thread's alone): a screen's rows show the same few readings in the same font.
    struct Kept;
    static Kept& kept();
    QFont lastFont_;
    int lastFontId_ = -1;
    std::function<double()> now_;
};

} // namespace norlo
