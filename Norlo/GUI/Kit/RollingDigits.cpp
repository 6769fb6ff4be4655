#include "Norlo/GUI/Kit/RollingDigits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include <QBackingStore>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QWindow>

#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/WholeSight.h"
#include "Norlo/GUI/Kit/X11FrameWindow.h"

namespace norlo {

namespace {

// Texts laid out and kept (the figures' recent readings in their fonts, and the characters of rolls alone).
constexpr std::size_t maxLaid = 512;
// Fonts told apart (when the fonts keep changing, everything kept starts over).
constexpr std::size_t maxFonts = 64;
// What is left of a roll's progress when its frame is drawn at rest instead.
constexpr double nearlyAtRest = 1.0 / 255;
// What fills a figure's box in the drawing that looks for the owner's drawing after the figure: a colour
// no interface draws.
constexpr QRgb placeMarker = 0xff01fe03;

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Where the text's left end sits relative to its anchor, as a share of its width.
double anchorShare(Qt::Alignment alignment) {
    if (alignment & Qt::AlignRight) {
        return 1;
    }
    if (alignment & Qt::AlignHCenter) {
        return 0.5;
    }
    return 0;
}

} // namespace

std::vector<RollPart> rollParts(const QString& from, const QString& to, const QFontMetricsF& metrics,
                                Qt::Alignment alignment) {
    return rollParts(
        from, to, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }, alignment);
}

std::vector<RollPart> rollParts(const QString& from, const QString& to,
                                const std::function<double(const QString&)>& advance,
                                Qt::Alignment alignment) {
    // A prefix is measured alone, as drawText would lay it out, so kerning across its end counts as there.
    auto places = [&advance](const QString& s) {
        std::vector<double> out;
        out.reserve(std::size_t(s.size()) + 1);
        for (qsizetype i = 0; i < s.size(); ++i) {
            out.push_back(i == 0 ? 0 : advance(s.left(i)));
        }
        out.push_back(advance(s));
        return out;
    };
    return rollParts(from, places(from), to, places(to), alignment);
}

std::vector<RollPart> rollParts(const QString& from, const std::vector<double>& fromPlaces, const QString& to,
                                const std::vector<double>& toPlaces, Qt::Alignment alignment) {
    if (fromPlaces.size() != std::size_t(from.size()) + 1 || toPlaces.size() != std::size_t(to.size()) + 1) {
        return {};
    }
    const double share = anchorShare(alignment);
    const double fromLeft = -share * fromPlaces.back();
    const double toLeft = -share * toPlaces.back();
    auto fromX = [&](qsizetype i) { return fromLeft + fromPlaces[std::size_t(i)]; };
    auto toX = [&](qsizetype i) { return toLeft + toPlaces[std::size_t(i)]; };
    std::vector<RollPart> parts;
    const qsizetype nf = from.size();
    const qsizetype nt = to.size();
    // From the left end of the longer text to the right end, pairing from the right.
    for (qsizetype k = std::max(nf, nt) - 1; k >= 0; --k) {
        const qsizetype i = nf - 1 - k;
        const qsizetype j = nt - 1 - k;
        const bool hasOld = i >= 0;
        const bool hasNew = j >= 0;
        if (hasOld && hasNew && from[i] == to[j]) {
            parts.push_back({to[j], fromX(i), toX(j), RollPart::Kind::stays});
            continue;
        }
        if (hasOld) {
            const double x = fromX(i);
            parts.push_back({from[i], x, x, RollPart::Kind::leaves});
        }
        if (hasNew) {
            const double x = toX(j);
            parts.push_back({to[j], x, x, RollPart::Kind::arrives});
        }
    }
    return parts;
}

std::vector<RollingGlyph> glyphsAt(const std::vector<RollPart>& parts, double progress,
                                   RollDirection direction) {
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 1.0;
    const double lift = direction == RollDirection::up ? 1 : -1;
    std::vector<RollingGlyph> glyphs;
    glyphs.reserve(parts.size());
    for (const RollPart& slot : parts) {
        switch (slot.kind) {
        case RollPart::Kind::stays:
            glyphs.push_back({slot.character, slot.from + (slot.to - slot.from) * p, 0, 1});
            break;
        case RollPart::Kind::leaves:
            glyphs.push_back({slot.character, slot.from, lift * p, 1 - p});
            break;
        case RollPart::Kind::arrives:
            glyphs.push_back({slot.character, slot.to, -lift * (1 - p), p});
            break;
        }
    }
    return glyphs;
}

std::vector<RollingGlyph> rollingGlyphs(const QString& from, const QString& to, double progress,
                                        RollDirection direction, const QFontMetricsF& metrics,
                                        Qt::Alignment alignment) {
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 1.0;
    // At the end the figure is its new text alone.
    return glyphsAt(rollParts(p >= 1 ? to : from, to, metrics, alignment), p, direction);
}

QPointF boxedTextOrigin(const QFontMetricsF& metrics, const QRectF& box, Qt::Alignment alignment,
                        const QString& text) {
    return boxedTextOrigin(metrics.horizontalAdvance(text), metrics.ascent(), metrics.descent(), box,
                           alignment);
}

QPointF boxedTextOrigin(double width, double ascent, double descent, const QRectF& box,
                        Qt::Alignment alignment) {
    double x = box.left();
    if (alignment & Qt::AlignRight) {
        x = box.right() - width;
    } else if (alignment & Qt::AlignHCenter) {
        x = box.left() + (box.width() - width) / 2;
    }
    const double line = ascent + descent;
    double top = box.top();
    if (alignment & Qt::AlignBottom) {
        top = box.bottom() - line;
    } else if (alignment & Qt::AlignVCenter) {
        top = box.top() + (box.height() - line) / 2;
    }
    return {x, top + ascent};
}

// ----- RollingText -----

void RollingText::set(const QString& text, double now, bool animate) {
    if (hasText_ && text == to_) {
        return;
    }
    if (!animate || !hasText_) {
        from_ = to_ = text;
        hasText_ = true;
        start_ = -1;
        return;
    }
    // Mid-roll, start from what a reader mostly sees.
    if (progress(now) >= 0.5) {
        from_ = to_;
    }
    to_ = text;
    start_ = from_ == to_ ? -1 : now;
}

void RollingText::advance(double now, double elapsed) {
    if (start_ >= 0 && now - start_ < elapsed) {
        start_ = now - elapsed;
    }
}

double RollingText::progress(double now) const {
    if (start_ < 0 || !(seconds > 0)) {
        return 1;
    }
    const double t = (now - start_) / seconds;
    if (!std::isfinite(t) || t >= 1) {
        return 1;
    }
    return EasedAnimation::ease(EasedAnimation::Curve::easeOut, std::max(0.0, t));
}

std::vector<RollingGlyph> RollingText::glyphs(double now, const QFontMetricsF& metrics,
                                              Qt::Alignment alignment) const {
    return rollingGlyphs(from_, to_, progress(now), direction, metrics, alignment);
}

// ----- RollingFigures -----

struct RollingFigures::Kept {
    std::map<std::pair<int, QString>, Laid> laid;
    std::map<int, QRawFont> rawFonts;
    std::map<QString, int> fontIds; // by QFont::key()
    int nextFontId = 0;
};

RollingFigures::Kept& RollingFigures::kept() {
    // Never destroyed: the glyphs it holds would outlive the application's fonts at exit.
    static Kept* const all = new Kept;
    return *all;
}

RollingFigures::RollingFigures(QWidget* owner, double seconds, RollDirection direction)
    : QObject(owner), owner_(owner), seconds_(seconds), direction_(direction), now_(&steadySeconds),
      makeWindow_([](QWidget* w) -> X11FrameWindow* {
          // Kept from one roll to the next, only taken off the screen between them, and fed through
          // memory shared with the server (its segments attached once): a roll's frames are neither
          // copied down the socket nor wait on a window made for them.
          return X11FrameWindow::isAvailable()
                     ? new X11FrameWindow(w, X11FrameWindow::Transport::sharedMemory,
                                          X11FrameWindow::WhenHidden::unmap)
                     : nullptr;
      }),
      restWait_(new QTimer(this)) {
    if (owner != nullptr) {
        owner->installEventFilter(this);
    }
    restWait_->setSingleShot(true);
    restWait_->setInterval(restPaintWaitMilliseconds);
    connect(restWait_, &QTimer::timeout, this, [this] { hideLeaving(true); });
}

void RollingFigures::setWindowMaker(WindowMaker maker) {
    for (auto& [index, shown] : shown_) {
        delete shown.window.data();
    }
    shown_.clear();
    makeWindow_ = std::move(maker);
}

void RollingFigures::setText(int index, const QString& text, bool animate) {
    Figure& figure = figures_[index];
    figure.text.seconds = seconds_;
    figure.text.direction = direction_;
    const double now = now_();
    const QString before = figure.text.text();
    figure.text.set(text, now, animate && !reduceMotion() && isSeen(owner_));
    if (figure.text.text() != before) {
        figure.movingArea = QRectF(); // the first frame of a roll repaints the whole place
    }
    if (!figure.text.isRolling(now)) {
        return;
    }
    figure.moving = true;
    figure.awaitsFrame = figure.awaitsFrame || figure.text.text() != before;
    // Every rolling figure ticks on the shared frame pulse (30 frames a second carry a small, short roll):
    // figures that roll together, as most of a screen's do at a new reading, repaint in one pass a frame.
    // Beside the X-ray's moving air (20 frames a second) the rolls keep to the air's beats, so a roll
    // wakes the interface at no phase of its own: at its 30 it added two wake-ups and two repaints in every
    // tenth of a second that the air's did not share.
    FramePulse::shared().join(
        this, [this] { tick(); }, FramePulse::frameSteps, true);
}

QString RollingFigures::text(int index) const {
    auto it = figures_.find(index);
    return it == figures_.end() ? QString() : it->second.text.text();
}

double RollingFigures::measuredWidth(int index) const {
    auto it = figures_.find(index);
    if (it == figures_.end() || it->second.measure.font < 0 ||
        it->second.measure.to != it->second.text.text()) {
        return 0;
    }
    return it->second.measure.toWidth;
}

void RollingFigures::paint(QPainter& painter, int index, QPointF origin, const QString& text,
                           Qt::Alignment alignment) {
    auto it = figures_.find(index);
    if (it == figures_.end() || it->second.text.text() != text) {
        setText(index, text);
    }
    paint(painter, index, origin, alignment);
}

void RollingFigures::paint(QPainter& painter, int index, const QRectF& box, Qt::Alignment alignment,
                           const QString& text) {
    auto it = figures_.find(index);
    if (it == figures_.end() || it->second.text.text() != text) {
        setText(index, text);
        it = figures_.find(index);
    }
    // Placed by the widths measured for the roll, not by laying the text out again at every frame.
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    const QFont font = painter.font();
    const Measure& measure = measured(it->second, font, fontId(font), horizontal);
    const QPointF origin = boxedTextOrigin(measure.toWidth, measure.ascent, measure.descent, box, alignment);
    paint(painter, index, origin, horizontal);
}

void RollingFigures::paint(QPainter& painter, int index, QPointF origin, Qt::Alignment alignment) {
    auto it = figures_.find(index);
    if (it == figures_.end()) {
        return;
    }
    Figure& figure = it->second;
    const QPaintEngine* engine = painter.paintEngine();
    const bool capturing =
        capture_.index == index && engine != nullptr && engine->paintDevice() == capture_.target;
    if (!capturing && toBackingStore(painter)) {
        // The owner paints the figure anew: its place may look otherwise now.
        figure.place.reset();
    }
    if (auto shown = shown_.find(index); shown != shown_.end() && shown->second.leaving &&
                                         !shown->second.repainted && toBackingStore(painter)) {
        // The place's repaint: once it is flushed (after this paint cycle) the window can go.
        shown->second.repainted = true;
        if (!hideQueued_) {
            hideQueued_ = true;
            QMetaObject::invokeMethod(
                this, [this] { hideLeaving(false); }, Qt::QueuedConnection);
        }
    }
    const double now = now_();
    const QFont font = painter.font();
    const int id = fontId(font);
    Measure& measure = measured(figure, font, id, alignment);
    const QTransform toOwner = this->toOwner(figure, painter);
    const QRectF box = note(figure, toOwner, measure, origin, alignment);
    const double progress = figure.text.progress(now);
    if (progress >= 1) {
        // At rest the figure is the plain text, drawn exactly where and as drawText would draw it.
        const Laid& laid = laidOut(id, font, figure.text.text());
        for (const QGlyphRun& run : laid.runs) {
            painter.drawGlyphRun(QPointF(origin.x(), origin.y() - laid.ascent), run);
        }
        return;
    }
    if (!measure.hasParts) {
        const QFontMetricsF metrics(font);
        // Copied: laying out the second text may make room by forgetting the first.
        const std::vector<double> fromPlaces = laidOut(id, font, measure.from).places;
        const std::vector<double> toPlaces = laidOut(id, font, measure.to).places;
        measure.parts = rollParts(measure.from, fromPlaces, measure.to, toPlaces, alignment);
        measure.advances.clear();
        measure.glyphIds.clear();
        const QRawFont& raw = rawFont(id, font);
        bool oneFace = raw.isValid();
        measure.movingLeft = 0;
        measure.movingRight = -1;
        for (const RollPart& part : measure.parts) {
            // A cell needs no shaping: the character's own advance, with room either side.
            const double width = metrics.horizontalAdvance(part.character);
            measure.advances.push_back(width);
            if (oneFace) {
                const QList<quint32> ids = raw.glyphIndexesForString(QString(part.character));
                oneFace = ids.size() == 1 && ids.front() != 0;
                measure.glyphIds.push_back(oneFace ? ids.front() : 0);
            }
            if (part.kind != RollPart::Kind::stays || part.from != part.to) {
                const double left = std::min(part.from, part.to);
                const double right = std::max(part.from, part.to) + width;
                const bool first = measure.movingRight < measure.movingLeft;
                measure.movingLeft = first ? left : std::min(measure.movingLeft, left);
                measure.movingRight = first ? right : std::max(measure.movingRight, right);
            }
        }
        if (!oneFace) {
            measure.glyphIds.clear();
        }
        measure.hasParts = true;
    }
    // Within the owner's paint event, a character whose cell lies outside the region repainted is left
    // as the last frame drew it.
    const bool clipped = owner_ && painter.device() == owner_.data() && !painting_.isEmpty();
    const bool whole = !clipped || painting_.contains(figure.area.toAlignedRect());
    // Only a frame drawn over the whole place lets the next ones repaint where characters move alone, the
    // characters that stand still being drawn alike in each.
    if (whole) {
        const double anchor = origin.x() + anchorShare(alignment) * measure.toWidth;
        const double reach = measure.height / 2;
        const QRectF moving(anchor + measure.movingLeft - reach, box.top(),
                            measure.movingRight - measure.movingLeft + 2 * reach, box.height());
        figure.movingArea = measure.movingRight < measure.movingLeft
                                ? QRectF()
                                : toOwner.mapRect(moving).adjusted(-1, -1, 1, 1) & figure.area;
    }
    if (capturing) {
        ++capture_.reached;
        // Whatever the owner draws after the figure over its box shows on this fill; what lay beneath it is
        // put back once the place is drawn.
        capture_.box = painter.deviceTransform().mapRect(box).toAlignedRect() & capture_.target->rect();
        capture_.beneath = capture_.target->copy(capture_.box);
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setOpacity(1);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(box.adjusted(-2, -2, 2, 2), placeMarker);
        painter.restore();
        capture_.filled = capture_.target->copy(capture_.box);
        Place& place = *capture_.place;
        place.device = painter.deviceTransform();
        place.painterFont = font;
        place.pen = painter.pen();
        place.opacity = painter.opacity();
        place.hints = painter.renderHints();
        place.origin = origin;
        place.box = box;
        place.toOwner = toOwner;
        place.whole = whole;
        place.painting = painting_;
        // A state drawn otherwise than these carry over is drawn whole.
        place.usable = !painter.hasClipping() &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       painter.backgroundMode() == Qt::TransparentMode;
        return;
    }
    drawRoll(painter, figure, measure, id, font, origin, box, toOwner, progress, whole, painting_);
}

void RollingFigures::drawRoll(QPainter& painter, const Figure& figure, const Measure& measure, int fontId,
                              const QFont& font, QPointF origin, const QRectF& box, const QTransform& toOwner,
                              double progress, bool whole, const QRegion& painting) {
    const int id = fontId;
    const double anchor = origin.x() + anchorShare(measure.alignment) * measure.toWidth;
    // A character's cell: its advance and, either side, room for ink reaching past it.
    const double reach = measure.height / 2;
    auto cell = [&](double left, double right) {
        return QRectF(anchor + left - reach, box.top(), right - left + 2 * reach, box.height());
    };
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    const double base = painter.opacity();
    // A character's opacity goes into a solid pen's colour rather than the painter's opacity: under an
    // opacity Qt's raster engine blends glyphs through its spans, and splits a tall run's spans (at two
    // device pixels a point) over its thread pool and waits for them, at every frame of a roll.
    const QPen pen = painter.pen();
    const bool solid = pen.brush().style() == Qt::SolidPattern;
    auto fade = [&](double opacity) {
        if (!solid) {
            painter.setOpacity(base * opacity);
            return;
        }
        QColor colour = pen.color();
        colour.setAlphaF(static_cast<float>(colour.alphaF() * base * opacity));
        QPen faded = pen;
        faded.setColor(colour);
        painter.setPen(faded);
        painter.setOpacity(1);
    };
    const double line = measure.height;
    const std::vector<RollingGlyph> glyphs = glyphsAt(measure.parts, progress, figure.text.direction);
    auto shown = [&](std::size_t i) {
        const RollingGlyph& g = glyphs[i];
        return g.opacity > 0 &&
               (whole ||
                painting.intersects(toOwner.mapRect(cell(g.x, g.x + measure.advances[i])).toAlignedRect()));
    };
    if (measure.glyphIds.empty()) {
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            if (shown(i)) {
                const RollingGlyph& g = glyphs[i];
                fade(g.opacity);
                // Laid out alone, as the text at rest is: a character from another face sits on the
                // baseline by that face's line, whose ascent may differ from the font's own.
                const Laid& alone = laidOut(id, font, QString(g.character));
                for (const QGlyphRun& run : alone.runs) {
                    painter.drawGlyphRun(QPointF(anchor + g.x, origin.y() - g.rise * line - alone.ascent),
                                         run);
                }
            }
        }
        painter.restore();
        return;
    }
    // A frame's characters share at most three opacities (those that stay, leave and arrive): each
    // opacity's glyphs go to the painter as one run, placed by their baselines.
    const QRawFont& raw = rawFont(id, font);
    std::vector<bool> drawn(glyphs.size(), false);
    QList<quint32> ids;
    QList<QPointF> places;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (drawn[i] || !shown(i)) {
            continue;
        }
        const double opacity = glyphs[i].opacity;
        ids.clear();
        places.clear();
        for (std::size_t j = i; j < glyphs.size(); ++j) {
            if (!drawn[j] && glyphs[j].opacity == opacity && (j == i || shown(j))) {
                drawn[j] = true;
                ids.push_back(measure.glyphIds[j]);
                places.push_back(QPointF(anchor + glyphs[j].x, origin.y() - glyphs[j].rise * line));
            }
        }
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(ids);
        run.setPositions(places);
        fade(opacity);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
}

int RollingFigures::fontId(const QFont& font) {
    if (lastFontId_ >= 0 && font == lastFont_) {
        return lastFontId_;
    }
    Kept& k = kept();
    if (k.fontIds.size() >= maxFonts) {
        // Ids are not reused, so a figure measured in a forgotten font is measured again.
        k.fontIds.clear();
        k.laid.clear();
        k.rawFonts.clear();
    }
    auto [it, added] = k.fontIds.try_emplace(font.key(), k.nextFontId);
    if (added) {
        ++k.nextFontId;
    }
    lastFont_ = font;
    lastFontId_ = it->second;
    return lastFontId_;
}

const RollingFigures::Laid& RollingFigures::laidOut(int fontId, const QFont& font, const QString& text) {
    auto key = std::make_pair(fontId, text);
    auto& texts = kept().laid;
    auto it = texts.find(key);
    if (it != texts.end()) {
        return it->second;
    }
    if (texts.size() >= maxLaid) {
        texts.clear();
    }
    // One shaping of the whole text gives each character's place as drawText puts it (kerning included)
    // and the glyphs it draws.
    QTextLayout layout(text, font);
    // Kept through the layout, so that the glyph runs are read from it rather than shaped again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    Laid laid;
    if (line.isValid()) {
        laid.runs = line.glyphRuns();
        laid.ascent = line.ascent();
    }
    laid.places.reserve(std::size_t(text.size()) + 1);
    // A glyph a character, in one run and in order, as digits and units are: each character starts where
    // its glyph is placed. Otherwise the line is asked where each character starts, which costs more.
    const QList<QPointF> glyphPlaces =
        laid.runs.size() == 1 ? laid.runs.front().positions() : QList<QPointF>();
    if (glyphPlaces.size() == text.size() &&
        std::is_sorted(glyphPlaces.begin(), glyphPlaces.end(),
                       [](QPointF a, QPointF b) { return a.x() < b.x(); })) {
        for (const QPointF& place : glyphPlaces) {
            laid.places.push_back(place.x());
        }
        laid.places.push_back(line.horizontalAdvance());
    } else {
        for (qsizetype i = 0; i <= text.size(); ++i) {
            laid.places.push_back(line.isValid() ? line.cursorToX(int(i)) : 0);
        }
    }
    return texts.emplace(std::move(key), std::move(laid)).first->second;
}

const QRawFont& RollingFigures::rawFont(int fontId, const QFont& font) {
    auto& rawFonts = kept().rawFonts;
    auto it = rawFonts.find(fontId);
    if (it == rawFonts.end()) {
        it = rawFonts.emplace(fontId, QRawFont::fromFont(font)).first;
    }
    return it->second;
}

RollingFigures::Measure& RollingFigures::measured(Figure& figure, const QFont& font, int fontId,
                                                  Qt::Alignment alignment) {
    Measure& m = figure.measure;
    const QString& from = figure.text.from();
    const QString& to = figure.text.text();
    if (m.font == fontId && m.alignment == alignment && m.from == from && m.to == to) {
        return m;
    }
    const QFontMetricsF metrics(font);
    m.font = fontId;
    m.alignment = alignment;
    m.from = from;
    m.to = to;
    m.toWidth = laidOut(fontId, font, to).width();
    m.fromWidth = from == to ? m.toWidth : laidOut(fontId, font, from).width();
    m.ascent = metrics.ascent();
    m.descent = metrics.descent();
    m.height = metrics.height();
    m.parts.clear();
    m.hasParts = false;
    return m;
}

QRectF RollingFigures::note(Figure& figure, const QTransform& toOwner, const Measure& measure, QPointF origin,
                            Qt::Alignment alignment) {
    const double share = anchorShare(alignment);
    const double to = measure.toWidth;
    const double width = std::max(to, measure.fromWidth);
    const double anchor = origin.x() + share * to;
    const QRectF box(anchor - share * width, origin.y() - measure.ascent, width, measure.height);
    // The owner repaints in its own coordinates, whatever the painter was moved by.
    figure.area = toOwner.mapRect(box).adjusted(-1, -1, 1, 1);
    return box.adjusted(-1, 0, 1, 0);
}

QTransform RollingFigures::toOwner(Figure& figure, const QPainter& painter) const {
    // A figure drawn on a child of the owner (an opaque surface over the owner's card) is placed in the
    // owner's coordinates all the same; drawn on the owner, it keeps the child it was drawn on before,
    // which covers what the owner draws there.
    auto* drawnOn = dynamic_cast<QWidget*>(painter.device());
    if (drawnOn == nullptr || !owner_ || drawnOn == owner_.data() || !owner_->isAncestorOf(drawnOn)) {
        return painter.transform();
    }
    figure.surface = drawnOn;
    const QPoint offset = drawnOn->mapTo(owner_.data(), QPoint(0, 0));
    return painter.transform() * QTransform::fromTranslate(offset.x(), offset.y());
}

void RollingFigures::repaint(const Figure& figure, const QRectF& place) const {
    if (!owner_ || place.isEmpty()) {
        return;
    }
    const QRect r = place.toAlignedRect();
    QWidget* surface = figure.surface.data();
    if (surface == nullptr || !surface->isVisible() || !owner_->isAncestorOf(surface)) {
        owner_->update(r);
        return;
    }
    const QRect covered(surface->mapTo(owner_.data(), QPoint(0, 0)), surface->size());
    if (const QRect inside = r & covered; !inside.isEmpty()) {
        surface->update(inside.translated(-covered.topLeft()));
    }
    if (const QRegion beside = QRegion(r) - covered; !beside.isEmpty()) {
        owner_->update(beside);
    }
}

void RollingFigures::clear() {
    finishAll();
    figures_.clear();
}

bool RollingFigures::isRolling() const {
    const double now = now_();
    return std::any_of(figures_.begin(), figures_.end(),
                       [now](const auto& entry) { return entry.second.text.isRolling(now); });
}

bool RollingFigures::isPlaced(int index) const {
    auto it = figures_.find(index);
    return it != figures_.end() && !it->second.area.isEmpty();
}

bool RollingFigures::isRolling(int index) const {
    auto it = figures_.find(index);
    return it != figures_.end() && it->second.text.isRolling(now_());
}

std::vector<RollingGlyph> RollingFigures::glyphs(int index, const QFontMetricsF& metrics,
                                                 Qt::Alignment alignment) const {
    auto it = figures_.find(index);
    if (it == figures_.end()) {
        return {};
    }
    return it->second.text.glyphs(now_(), metrics, alignment);
}

void RollingFigures::tick() {
    if (reduceMotion() || !isSeen(owner_)) {
        finishAll();
        return;
    }
    const double now = now_();
    constexpr double frame = FramePulse::intervalMilliseconds / 1000.0;
    bool moving = false;
    for (auto& [index, figure] : figures_) {
        if (!figure.moving) {
            continue;
        }
        // A roll's first frame shows it one frame on, however soon after the change the pulse beat: its
        // frames then fall on the same beats from its start whenever it began between two beats, where a
        // roll begun just after a beat took a beat more to come to rest.
        if (figure.awaitsFrame) {
            figure.text.advance(now, frame);
            figure.awaitsFrame = false;
        }
        // Near its end a roll's frames differ from the figure at rest by a level of ink or two (a glyph
        // less than a 255th of its fade and of its line from its place): the roll is over there, and the
        // beat that would draw such a frame draws the figure at rest.
        const bool rolling = 1 - figure.text.progress(now) > nearlyAtRest;
        if (!rolling) {
            figure.text.settle();
        }
        figure.moving = rolling;
        moving = moving || figure.moving;
        const auto shown = shown_.find(index);
        const bool wasShown =
            shown != shown_.end() && shown->second.window && shown->second.window->isShown();
        if (rolling && showFrame(index, figure)) {
            continue;
        }
        // Where the roll drew: drawing the figure at rest notes its own place, narrower where the text
        // shrank, while beneath the window the backing store still holds the wider text the roll began
        // from.
        const QRectF rolled = figure.area;
        // The figure at rest in the window too, which stays there until the next roll: the repaint below
        // puts the same into the backing store beneath it.
        const bool rests = !rolling && wasShown && showFrame(index, figure);
        // At the end one repaint of the whole place, so the figure comes to rest as its plain text; the
        // same where a window stood over the place, beneath which it is still as the roll began.
        const QRectF place = rolling && !wasShown && !figure.movingArea.isEmpty() ? figure.movingArea
                             : wasShown                                           ? figure.area.united(rolled)
                                                                                  : figure.area;
        repaint(figure, place);
        if (rests) {
            shown->second.resting = true;
        } else if (wasShown) {
            leave(index);
        }
    }
    if (!moving) {
        FramePulse::shared().leave(this);
    }
}

bool RollingFigures::isTicking() const {
    return FramePulse::shared().has(this);
}

RollingFigures::~RollingFigures() {
    FramePulse::shared().leave(this);
    for (auto& [index, shown] : shown_) {
        delete shown.window.data();
    }
}

void RollingFigures::finishAll() {
    FramePulse::shared().leave(this);
    for (auto& [index, figure] : figures_) {
        if (figure.moving) {
            figure.text.settle();
            figure.moving = false;
            repaint(figure, figure.area);
        }
    }
    for (auto& [index, shown] : shown_) {
        if (shown.resting && shown.window) {
            // Its place was repainted at the roll's end: the backing store beneath shows what it showed.
            shown.resting = false;
            shown.frame = QImage();
            shown.window->hide();
            continue;
        }
        leave(index);
    }
}

bool RollingFigures::showFrame(int index, Figure& figure) {
    if (!owner_ || figure.area.isEmpty() || !makeWindow_) {
        return false;
    }
    // A pixel ratio that is not whole puts the places between device pixels, where the window's frame and
    // the backing store's drawing could differ by a pixel: the owner paints there.
    const double dpr = owner_->devicePixelRatioF();
    QRect place = figure.area.toAlignedRect() & owner_->rect();
    // A window on the screen keeps its place where that holds the figure's: moved or resized, it would be
    // exposed (and the parent where it left), as a map exposes it.
    if (const auto kept = shown_.find(index); kept != shown_.end() && kept->second.window &&
                                              kept->second.window->isShown() &&
                                              kept->second.place.contains(place)) {
        place = kept->second.place;
    }
    // The figure is drawn on the owner or on an opaque child of it, its place seen whole with nothing
    // over it (widgets beside the place may stand above the owner).
    QWidget* drawnOn = figure.surface && figure.surface->isVisible() && owner_->isAncestorOf(figure.surface)
                           ? figure.surface.data()
                           : owner_.data();
    const QRect onDrawnOn(drawnOn->mapFrom(owner_.data(), place.topLeft()), place.size());
    if (place.isEmpty() || dpr != std::floor(dpr) || !seenWhole(index, drawnOn, place, onDrawnOn)) {
        return false;
    }
    Shown& shown = shown_[index];
    if (!shown.window) {
        X11FrameWindow* window = makeWindow_(owner_);
        if (window == nullptr) {
            makeWindow_ = nullptr; // none to be had here: the owner paints from now on
            shown_.erase(index);
            return false;
        }
        shown.window = window;
        connect(window, &X11FrameWindow::exposed, this, [this, index] {
            auto it = shown_.find(index);
            if (it != shown_.end() && it->second.window && !it->second.frame.isNull()) {
                it->second.window->show(it->second.frame, it->second.at, true);
            }
        });
        // No frame of a resting window asks the kept answer again: it is asked once the change is done.
        connect(&window->ownerSight(), &WholeSight::changed, this, [this, index] {
            auto it = shown_.find(index);
            if (it != shown_.end() && it->second.resting) {
                queueRestCheck();
            }
        });
    }
    // The window's own drawing of the place: what a paint would put in the backing store there.
    shown.frame = framedPlace(index, figure, drawnOn, place, std::move(shown.frame));
    shown.at = QPoint(int(std::lround(place.x() * dpr)), int(std::lround(place.y() * dpr)));
    shown.leaving = false;
    shown.repainted = false;
    shown.resting = false;
    if (!shown.window->show(shown.frame, shown.at, true)) {
        return false;
    }
    shown.origin = shown.window->ownerSight().origin();
    shown.place = place;
    watchAncestors();
    return true;
}

bool RollingFigures::seenWhole(int index, QWidget* drawnOn, const QRect& place, const QRect& onDrawnOn) {
    const bool onChild = drawnOn != owner_ && drawnOn->rect().contains(onDrawnOn);
    const auto found = shown_.find(index);
    X11FrameWindow* window = found != shown_.end() ? found->second.window.data() : nullptr;
    if (window == nullptr) {
        // The roll's first frame: its window is made once the place is seen whole.
        return X11FrameWindow::showsWhole(owner_, true, place) &&
               (!onChild || X11FrameWindow::showsWhole(drawnOn, true, onDrawnOn));
    }
    // At each beat after it, the answers kept by the window (for the owner) and beside it (for the child
    // drawn on), checked again only after the widgets around them change.
    if (!window->ownerSight().showsWhole(true, place)) {
        return false;
    }
    if (!onChild) {
        return true;
    }
    QPointer<WholeSight>& sight = found->second.drawnOnSight;
    if (sight == nullptr || sight->widget() != drawnOn) {
        delete sight.data();
        sight = new WholeSight(drawnOn, window);
    }
    return sight->showsWhole(true, onDrawnOn);
}

QImage RollingFigures::drawnPlace(QWidget* drawnOn, const QRect& place) {
    // Drawn from the nearest widget that paints every pixel of its own, as the backing store's repaint of
    // the place starts there: the widgets beneath it are not drawn, and neither are the window's others.
    // Through the window: the child drawn on lies within the owner, the widgets around it without.
    QWidget* top = owner_->window();
    const QPoint inTop = owner_->mapTo(top, place.topLeft());
    auto placeIn = [&](const QWidget* w) { return QRect(w->mapFrom(top, inTop), place.size()); };
    // A place reaching past the child it is drawn on is drawn from the owner, as its repaint is.
    QWidget* from = drawnOn->rect().contains(placeIn(drawnOn)) ? drawnOn : owner_.data();
    while (!from->isWindow() && !paintsOpaque(*from)) {
        from = from->parentWidget();
    }
    const double dpr = owner_->devicePixelRatioF();
    QImage image((QSizeF(place.size()) * dpr).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    if (capture_.index >= 0) {
        capture_.target = &image;
    }
    const QRect inFrom = placeIn(from);
    rendering_ = true;
    from->render(&image, QPoint(), QRegion(inFrom), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    rendering_ = false;
    return image;
}

QImage RollingFigures::framedPlace(int index, Figure& figure, QWidget* drawnOn, const QRect& place,
                                   QImage last) {
    const double progress = figure.text.progress(now_());
    // Another figure moving over the place would stand still in it.
    const bool alone = std::none_of(figures_.begin(), figures_.end(), [&](const auto& entry) {
        return entry.first != index && entry.second.moving && entry.second.area.intersects(QRectF(place));
    });
    if (!alone) {
        return drawnPlace(drawnOn, place);
    }
    const QPoint inWindow = owner_->mapTo(owner_->window(), place.topLeft());
    const double dpr = owner_->devicePixelRatioF();
    const bool keptHere = figure.place && figure.place->rect == place && figure.place->inWindow == inWindow &&
                          figure.place->drawnOn == drawnOn && figure.place->dpr == dpr &&
                          figure.place->to == figure.text.text();
    // A copy of the place drawn over by `draw`, with the painter as the owner's stood at the figure.
    auto over = [dpr, &last](const Place& placed, const std::function<void(QPainter&)>& draw) {
        const QImage& from = placed.image;
        QImage frame = std::move(last);
        if (frame.size() == from.size() && frame.format() == from.format() &&
            frame.bytesPerLine() == from.bytesPerLine() && frame.isDetached()) {
            std::memcpy(frame.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
            frame.setDevicePixelRatio(from.devicePixelRatio());
        } else {
            frame = from.copy();
        }
        QPainter painter(&frame);
        painter.setWorldTransform(placed.device * QTransform::fromScale(dpr, dpr).inverted());
        painter.setFont(placed.painterFont);
        painter.setPen(placed.pen);
        painter.setOpacity(placed.opacity);
        painter.setRenderHints(placed.hints);
        draw(painter);
        painter.end();
        return frame;
    };
    if (progress >= 1) {
        // At rest over the place the roll kept (the owner has not painted there since), as the owner draws
        // the plain text; else the place is drawn whole. Either way the resting window is checked against
        // the backing store once the place's repaint is done.
        const Place* placed = keptHere ? &*figure.place : nullptr;
        if (placed == nullptr || !placed->usable || figure.measure.font != placed->font) {
            return drawnPlace(drawnOn, place);
        }
        const Laid& laid = laidOut(placed->font, placed->painterFont, figure.text.text());
        return over(*placed, [&](QPainter& painter) {
            for (const QGlyphRun& run : laid.runs) {
                painter.drawGlyphRun(QPointF(placed->origin.x(), placed->origin.y() - laid.ascent), run);
            }
        });
    }
    const bool kept = keptHere && figure.place->from == figure.text.from();
    if (!kept) {
        figure.place = Place{};
        Place& taken = *figure.place;
        taken.rect = place;
        taken.inWindow = inWindow;
        taken.drawnOn = drawnOn;
        taken.dpr = dpr;
        taken.from = figure.text.from();
        taken.to = figure.text.text();
        taken.usable = takePlace(index, drawnOn, place, taken);
        taken.font = figure.measure.font;
        if (!taken.usable) {
            taken.image = QImage();
        }
    }
    const Place& placed = *figure.place;
    const Measure& measure = figure.measure;
    // The figure measured otherwise since (another font, or a text its paint has not met): drawn whole.
    if (!placed.usable || measure.font != placed.font || !measure.hasParts || measure.from != placed.from ||
        measure.to != placed.to) {
        return drawnPlace(drawnOn, place);
    }
    return over(placed, [&](QPainter& painter) {
        drawRoll(painter, figure, figure.measure, placed.font, placed.painterFont, placed.origin, placed.box,
                 placed.toOwner, progress, placed.whole, placed.painting);
    });
}

bool RollingFigures::takePlace(int index, QWidget* drawnOn, const QRect& place, Place& taken) {
    capture_ = Capture{index, nullptr, 0, &taken, {}, {}, {}};
    taken.usable = false;
    taken.image = drawnPlace(drawnOn, place);
    const Capture met = std::exchange(capture_, Capture());
    if (met.reached != 1 || !taken.usable || met.filled.size() != met.box.size() ||
        met.beneath.size() != met.box.size()) {
        return false;
    }
    // The fill where the figure was met: still whole where nothing was drawn over the figure's box after
    // it. Its pixels then go back to what lay there.
    for (int y = 0; y < met.box.height(); ++y) {
        const auto* filled = reinterpret_cast<const QRgb*>(met.filled.constScanLine(y));
        const auto* beneath = reinterpret_cast<const QRgb*>(met.beneath.constScanLine(y));
        auto* drawn = reinterpret_cast<QRgb*>(taken.image.scanLine(met.box.top() + y)) + met.box.left();
        for (int x = 0; x < met.box.width(); ++x) {
            if (filled[x] != placeMarker) {
                continue; // outside the fill: as drawn
            }
            if (drawn[x] != placeMarker) {
                return false;
            }
            drawn[x] = beneath[x];
        }
    }
    return true;
}

bool RollingFigures::paintsOpaque(const QWidget& widget) {
    return widget.testAttribute(Qt::WA_OpaquePaintEvent) ||
           (widget.autoFillBackground() && widget.palette().brush(widget.backgroundRole()).isOpaque());
}

void RollingFigures::leave(int index) {
    auto it = shown_.find(index);
    if (it == shown_.end() || !it->second.window || !it->second.window->isShown() || it->second.leaving) {
        return;
    }
    it->second.leaving = true;
    it->second.repainted = false;
    it->second.resting = false;
    restWait_->start();
}

void RollingFigures::hideLeaving(bool all) {
    hideQueued_ = false;
    bool waiting = false;
    for (auto& [index, shown] : shown_) {
        if (!shown.leaving) {
            continue;
        }
        if (all || shown.repainted) {
            shown.leaving = false;
            shown.frame = QImage();
            if (shown.window) {
                shown.window->hide();
            }
        } else {
            waiting = true;
        }
    }
    if (!waiting) {
        restWait_->stop();
    }
}

void RollingFigures::queueRestCheck() {
    if (restCheckQueued_) {
        return;
    }
    restCheckQueued_ = true;
    // Queued behind the paint (or the change) under way, in the same pass of the event loop.
    QMetaObject::invokeMethod(
        this, [this] { checkResting(); }, Qt::QueuedConnection);
}

void RollingFigures::checkResting() {
    restCheckQueued_ = false;
    QWidget* top = owner_ ? owner_->window() : nullptr;
    const QWindow* handle = top != nullptr ? top->windowHandle() : nullptr;
    // A window minimised or not on the screen: its pixels come back with an exposure, of whatever the
    // backing store then holds, and the resting window's with it.
    const bool onScreen =
        top != nullptr && top == top_ && handle != nullptr && handle->isExposed() && !top->isMinimized();
    const double dpr = owner_ ? owner_->devicePixelRatioF() : 1;
    for (auto& [index, shown] : shown_) {
        if (!shown.resting || !shown.window || !shown.window->isShown()) {
            continue;
        }
        const QImage& frame = shown.frame;
        const QRect part = QRectF(QPointF(shown.at) / dpr, QSizeF(frame.size()) / dpr).toAlignedRect();
        WholeSight& sight = shown.window->ownerSight();
        bool stays = onScreen && !frame.isNull() && frame.devicePixelRatio() == dpr &&
                     sight.showsWhole(true, part) && sight.origin() == shown.origin;
        if (stays) {
            const QPoint corner(int(std::lround(shown.origin.x() * dpr)),
                                int(std::lround(shown.origin.y() * dpr)));
            QImage stored = storedAt(top, QRect(corner + shown.at, frame.size()));
            if (stored.isNull()) {
                stays = false;
            } else if (stored != frame) {
                // What Qt's flush there would show, beneath the window.
                stored.setDevicePixelRatio(dpr);
                shown.frame = stored;
                stays = shown.window->show(shown.frame, shown.at, true);
            }
        }
        if (!stays) {
            // The backing store beneath was painted as the owner draws now: its flush at the window's
            // exposure of the place shows it.
            shown.resting = false;
            shown.frame = QImage();
            shown.window->hide();
        }
    }
}

QImage RollingFigures::storedAt(QWidget* top, const QRect& place) {
    QBackingStore* store = top->backingStore();
    const QWindow* handle = top->windowHandle();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    // A window composed otherwise (OpenGL content) is not its backing store on the screen.
    if (device == nullptr || device->devType() != QInternal::Image || handle == nullptr ||
        handle->surfaceType() != QSurface::RasterSurface) {
        return {};
    }
    const QImage& image = *static_cast<QImage*>(device);
    if (!image.rect().contains(place)) {
        return {};
    }
    return image.copy(place).convertToFormat(QImage::Format_RGB32);
}

bool RollingFigures::toBackingStore(const QPainter& painter) {
    const auto* widget = dynamic_cast<const QWidget*>(painter.device());
    QBackingStore* store = widget != nullptr ? widget->backingStore() : nullptr;
    const QPaintEngine* engine = painter.paintEngine();
    return store != nullptr && engine != nullptr && engine->paintDevice() == store->paintDevice();
}

bool RollingFigures::anyShown() const {
    return std::any_of(shown_.begin(), shown_.end(), [](const auto& entry) {
        return entry.second.window && entry.second.window->isShown();
    });
}

void RollingFigures::watchAncestors() {
    if (!owner_) {
        return;
    }
    if (QWidget* top = owner_->window(); top != top_) {
        if (top_) {
            top_->removeEventFilter(this);
        }
        top_ = top;
        top_->installEventFilter(this);
    }
    if (!watched_.empty()) {
        return;
    }
    // A parent's move (a scroll) moves the figures without a move of the owner's own.
    for (QWidget* w = owner_->parentWidget(); w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.emplace_back(w);
    }
}

void RollingFigures::follow() {
    for (auto& [index, shown] : shown_) {
        if (!shown.window || !shown.window->isShown()) {
            continue;
        }
        // Heard here before the kept answers hear it.
        shown.window->ownerSight().forget();
        if (shown.drawnOnSight) {
            shown.drawnOnSight->forget();
        }
        auto it = figures_.find(index);
        if (it != figures_.end() && it->second.moving && !shown.leaving && showFrame(index, it->second)) {
            continue;
        }
        // Off its place now: the backing store shows the figure, repainted where it went.
        shown.window->hide();
        shown.leaving = false;
        shown.resting = false;
        shown.frame = QImage();
        if (it != figures_.end()) {
            repaint(it->second, it->second.area);
        }
    }
}

bool RollingFigures::eventFilter(QObject* watched, QEvent* event) {
    if (watched == top_ && event->type() == QEvent::UpdateRequest &&
        std::any_of(shown_.begin(), shown_.end(), [](const auto& entry) { return entry.second.resting; })) {
        // The window is about to paint: a resting window's place may look otherwise after it.
        queueRestCheck();
    }
    // A parent narrowed may cut the place off, where no repaint would reach it to let the window go. (The
    // top-level moves its child windows with it.)
    if (watched != owner_ && watched != top_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize) && anyShown()) {
        follow();
    }
    if (watched == owner_ && event->type() == QEvent::Hide && isTicking()) {
        finishAll();
    }
    if (watched == owner_ && event->type() == QEvent::ScreenChangeInternal) {
        // Another screen, perhaps another pixel ratio or the top-level's window made anew: the owner
        // paints until the next roll.
        for (auto& [index, shown] : shown_) {
            if (shown.window && shown.window->isShown()) {
                shown.resting = false;
                shown.leaving = false;
                shown.frame = QImage();
                shown.window->hide();
                owner_->update();
            }
        }
    }
    if (watched == owner_ && event->type() == QEvent::Paint) {
        painting_ = static_cast<QPaintEvent*>(event)->region();
    }
    if (watched == owner_ && !rendering_) {
        // The owner's drawing of a kept place may have changed: it is drawn again at the next frame.
        const QEvent::Type type = event->type();
        const bool anew = type == QEvent::PaletteChange || type == QEvent::StyleChange ||
                          type == QEvent::FontChange || type == QEvent::Resize;
        for (auto& [index, figure] : figures_) {
            if (figure.place &&
                (anew || (type == QEvent::Paint && painting_.intersects(figure.place->rect)))) {
                figure.place.reset();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norlo
