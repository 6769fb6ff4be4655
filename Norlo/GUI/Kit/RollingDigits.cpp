#include "Norlo/GUI/Kit/RollingDigits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"

namespace norlo {

namespace {

// Texts laid out and kept (the figures' recent readings in their fonts, and the characters of rolls alone).
constexpr std::size_t maxLaid = 512;
// Fonts told apart (when the fonts keep changing, everything kept starts over).
constexpr std::size_t maxFonts = 64;
// What is left of a roll's progress when its frame is drawn at rest instead.
constexpr double nearlyAtRest = 1.0 / 255;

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
    : QObject(owner), owner_(owner), seconds_(seconds), direction_(direction), now_(&steadySeconds) {
    if (owner != nullptr) {
        owner->installEventFilter(this);
    }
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
        this, [this] { tick(); }, FramePulse::frameSteps, true, owner_);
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
        // At the end one repaint of the whole place, so the figure comes to rest as its plain text.
        repaint(figure, rolling && !figure.movingArea.isEmpty() ? figure.movingArea : figure.area);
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
}

bool RollingFigures::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && event->type() == QEvent::Hide && isTicking()) {
        finishAll();
    }
    if (watched == owner_ && event->type() == QEvent::Paint) {
        painting_ = static_cast<QPaintEvent*>(event)->region();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norlo
