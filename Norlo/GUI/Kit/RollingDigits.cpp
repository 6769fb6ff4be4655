#include "Norlo/GUI/Kit/RollingDigits.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QEvent>
#include <QPainter>

#include "Norlo/GUI/Kit/Motion.h"

namespace norlo {

namespace {

// A roll is small and short: 30 frames a second carry it, at half the cost of the interface's 60.
constexpr int rollFrameMilliseconds = 33;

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

std::vector<RollingGlyph> rollingGlyphs(const QString& from, const QString& to, double progress,
                                        RollDirection direction, const QFontMetricsF& metrics,
                                        Qt::Alignment alignment) {
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 1.0;
    const QString& before = p >= 1 ? to : from;
    const double share = anchorShare(alignment);
    const double fromLeft = -share * metrics.horizontalAdvance(before);
    const double toLeft = -share * metrics.horizontalAdvance(to);
    auto xOf = [&metrics](const QString& s, qsizetype i, double left) {
        return left + metrics.horizontalAdvance(s.left(i));
    };
    const double lift = direction == RollDirection::up ? 1 : -1;

    std::vector<RollingGlyph> glyphs;
    const qsizetype nf = before.size();
    const qsizetype nt = to.size();
    // From the left end of the longer text to the right end, pairing from the right.
    for (qsizetype k = std::max(nf, nt) - 1; k >= 0; --k) {
        const qsizetype i = nf - 1 - k;
        const qsizetype j = nt - 1 - k;
        const bool hasOld = i >= 0;
        const bool hasNew = j >= 0;
        if (hasOld && hasNew && before[i] == to[j]) {
            const double x0 = xOf(before, i, fromLeft);
            const double x1 = xOf(to, j, toLeft);
            glyphs.push_back({to[j], x0 + (x1 - x0) * p, 0, 1});
            continue;
        }
        if (hasOld) {
            glyphs.push_back({before[i], xOf(before, i, fromLeft), lift * p, 1 - p});
        }
        if (hasNew) {
            glyphs.push_back({to[j], xOf(to, j, toLeft), -lift * (1 - p), p});
        }
    }
    return glyphs;
}

QPointF boxedTextOrigin(const QFontMetricsF& metrics, const QRectF& box, Qt::Alignment alignment,
                        const QString& text) {
    const double width = metrics.horizontalAdvance(text);
    double x = box.left();
    if (alignment & Qt::AlignRight) {
        x = box.right() - width;
    } else if (alignment & Qt::AlignHCenter) {
        x = box.left() + (box.width() - width) / 2;
    }
    const double line = metrics.ascent() + metrics.descent();
    double top = box.top();
    if (alignment & Qt::AlignBottom) {
        top = box.bottom() - line;
    } else if (alignment & Qt::AlignVCenter) {
        top = box.top() + (box.height() - line) / 2;
    }
    return {x, top + metrics.ascent()};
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

RollingFigures::RollingFigures(QWidget* owner, double seconds, RollDirection direction)
    : QObject(owner), owner_(owner), seconds_(seconds), direction_(direction), now_(&steadySeconds) {
    timer_.setInterval(rollFrameMilliseconds);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &RollingFigures::tick);
    if (owner != nullptr) {
        owner->installEventFilter(this);
    }
}

void RollingFigures::setText(int index, const QString& text, bool animate) {
    Figure& figure = figures_[index];
    figure.text.seconds = seconds_;
    figure.text.direction = direction_;
    const double now = now_();
    figure.text.set(text, now, animate && !reduceMotion() && isOnScreen(owner_));
    if (!figure.text.isRolling(now)) {
        return;
    }
    figure.moving = true;
    if (!timer_.isActive()) {
        timer_.start();
    }
}

QString RollingFigures::text(int index) const {
    auto it = figures_.find(index);
    return it == figures_.end() ? QString() : it->second.text.text();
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
    }
    const QFontMetricsF metrics(painter.font());
    const QPointF origin = boxedTextOrigin(metrics, box, alignment, text);
    if (!isRolling(index)) {
        // At rest exactly as the box-aligned text; the place is still noted for a later roll.
        paint(painter, index, origin, alignment & Qt::AlignHorizontal_Mask);
        return;
    }
    paint(painter, index, origin, alignment & Qt::AlignHorizontal_Mask);
}

void RollingFigures::paint(QPainter& painter, int index, QPointF origin, Qt::Alignment alignment) {
    auto it = figures_.find(index);
    if (it == figures_.end()) {
        return;
    }
    Figure& figure = it->second;
    const double now = now_();
    const QRectF box = note(figure, painter, origin, alignment);
    if (!figure.text.isRolling(now)) {
        // At rest the figure is the plain text, drawn exactly where the caller would draw it.
        painter.drawText(origin, figure.text.text());
        return;
    }
    const QFontMetricsF metrics(painter.font());
    const double anchor = origin.x() + anchorShare(alignment) * metrics.horizontalAdvance(figure.text.text());
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    const double base = painter.opacity();
    const double line = metrics.height();
    for (const RollingGlyph& g : figure.text.glyphs(now, metrics, alignment)) {
        if (g.opacity <= 0) {
            continue;
        }
        painter.setOpacity(base * g.opacity);
        painter.drawText(QPointF(anchor + g.x, origin.y() - g.rise * line), QString(g.character));
    }
    painter.restore();
}

QRectF RollingFigures::note(Figure& figure, const QPainter& painter, QPointF origin,
                            Qt::Alignment alignment) {
    const QFontMetricsF metrics(painter.font());
    const double share = anchorShare(alignment);
    const double to = metrics.horizontalAdvance(figure.text.text());
    const double width = std::max(to, metrics.horizontalAdvance(figure.text.from()));
    const double anchor = origin.x() + share * to;
    const QRectF box(anchor - share * width, origin.y() - metrics.ascent(), width, metrics.height());
    // The owner repaints in its own coordinates, whatever the painter was moved by.
    figure.area = painter.transform().mapRect(box).adjusted(-1, -1, 1, 1);
    return box.adjusted(-1, 0, 1, 0);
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
    if (reduceMotion() || !isOnScreen(owner_)) {
        finishAll();
        return;
    }
    const double now = now_();
    bool moving = false;
    for (auto& [index, figure] : figures_) {
        if (!figure.moving) {
            continue;
        }
        // One more repaint after the end, so the figure comes to rest as its plain text.
        if (owner_ && !figure.area.isEmpty()) {
            owner_->update(figure.area.toAlignedRect());
        }
        figure.moving = figure.text.isRolling(now);
        moving = moving || figure.moving;
    }
    if (!moving) {
        timer_.stop();
    }
}

void RollingFigures::finishAll() {
    timer_.stop();
    for (auto& [index, figure] : figures_) {
        if (figure.moving) {
            figure.text.settle();
            figure.moving = false;
            if (owner_ && !figure.area.isEmpty()) {
                owner_->update(figure.area.toAlignedRect());
            }
        }
    }
}

bool RollingFigures::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && event->type() == QEvent::Hide && timer_.isActive()) {
        finishAll();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norlo
