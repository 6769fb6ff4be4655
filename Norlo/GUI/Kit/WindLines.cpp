/*
 * Draws three dashed curves whose dash offset follows the flow of an airflow clock. The painter
 * functions hold no changing state: they map curves from a design box into a rectangle and stroke
 * them. In the widget, timeline ticks enter advance(), which samples the clock and skips the
 * repaint when the lines would show the same pictures. While the timeline is active, paintEvent()
 * builds the frame from pictures kept by line and dash step; otherwise it goes through one cached
 * still picture. In a moving frame fitSteps() has to come first, because stepsAt() and
 * stepPicture() read the size, scale and counts it records.
 */
#include "Norlo/GUI/Kit/WindLines.h"

#include <algorithm>
#include <cmath>

#include <QHideEvent>
#include <QLinearGradient>
#include <QPainter>

#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

const std::array<WindLine, 3>& WindLinesPainter::lines() {
    // After its curve a row gives dash, gap, speed, offset, width and opacity. The first line's
    // dash of 20 and gap of 26 repeat every 46 design units.
    static const std::array<WindLine, 3> table = {{
        {{2, 7}, {{{26, 3}, {52, 3}, {76, 7}}, {{92, 9.5}, {104, 9}, {114, 6}}}, 20, 26, 1.15, 0, 1.8, 0.75},
        {{2, 14},
         {{{30, 10.5}, {60, 10.5}, {88, 14}}, {{100, 15.5}, {108, 15}, {118, 13}}},
         26,
         22,
         0.92,
         9,
         2.2,
         0.95},
        {{4, 21},
         {{{28, 18}, {56, 18}, {80, 21}}, {{94, 22.5}, {106, 22}, {116, 19.5}}},
         16,
         30,
         1.34,
         4,
         1.4,
         0.55},
    }};
    return table;
}

QPainterPath WindLinesPainter::path(const WindLine& line, const QRectF& rect) {
    const double sx = rect.width() / designWidth;
    const double sy = rect.height() / designHeight;
    auto map = [&](QPointF p) { return QPointF(rect.left() + p.x() * sx, rect.top() + p.y() * sy); };
    QPainterPath path(map(line.start));
    for (const auto& s : line.segments) {
        path.cubicTo(map(s.control1), map(s.control2), map(s.end));
    }
    return path;
}

// For the second line at flow 10 and scale 2: (10 × 0.92 + 9) × 2 = 36.4 points.
double WindLinesPainter::dashPhase(const WindLine& line, double flow, double scale) {
    return (flow * line.speed + line.offset) * scale;
}

void WindLinesPainter::paint(QPainter& painter, const QRectF& rect, double flow, const Theme& theme) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    const double s = rect.width() / designWidth;
    for (std::size_t i = 0; i < lines().size(); ++i) {
        paintLine(painter, rect, i, dashPhase(lines()[i], flow, s), theme);
    }
}

void WindLinesPainter::paintLine(QPainter& painter, const QRectF& rect, std::size_t index, double phase,
                                 const Theme& theme) {
    if (rect.width() <= 0 || rect.height() <= 0 || index >= lines().size()) {
        return;
    }
    const WindLine& line = lines()[index];
    const double s = rect.width() / designWidth;
    // The gradient spans the rectangle, not the curve, so the three lines change colour at the
    // same x.
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    QColor clearAccent = theme.accent;
    clearAccent.setAlphaF(0);
    gradient.setColorAt(0, clearAccent);
    gradient.setColorAt(0.35, theme.accent);
    gradient.setColorAt(1, theme.wheat);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Qt's dash lengths and offset are in pen widths; the line width itself is never scaled.
    QPen pen(QBrush(gradient), line.width, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // At s = 2 the first line's dash of 20 becomes 40 points, which is 40 / 1.8 ≈ 22.2 pen widths.
    pen.setDashPattern({line.dash * s / line.width, line.gap * s / line.width});
    pen.setDashOffset(phase / line.width);
    painter.setOpacity(line.opacity);
    painter.strokePath(path(line, rect), pen);
    painter.restore();
}

double WindLinesPainter::period(const WindLine& line, double scale) {
    return (line.dash + line.gap) * scale;
}

WindLines::WindLines(const Theme& theme, QWidget* parent)
    : QWidget(parent), theme_(&theme), timeline_(new FrameTimeline(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(timeline_, &FrameTimeline::tick, this, &WindLines::advance);
    // At rest the lines are painted from their still picture.
    connect(timeline_, &FrameTimeline::stopped, this, qOverload<>(&WindLines::update));
}

bool WindLines::animating() const {
    return input_.running && !reduceMotion();
}

void WindLines::setInput(const Input& input) {
    if (input == input_) {
        return;
    }
    input_ = input;
    // New fan speeds need no repaint of their own: the next tick samples the clock with them.
    timeline_->setRunning(animating());
}

void WindLines::setTheme(const Theme& theme) {
    // Only the address is kept, so the theme must outlive its use here.
    theme_ = &theme;
    update();
}

void WindLines::setBackground(const std::optional<QColor>& colour) {
    background_ = colour;
    // With this attribute Qt no longer erases beneath the widget, so both paint paths must fill
    // the whole rectangle before drawing the lines.
    setAttribute(Qt::WA_OpaquePaintEvent, colour.has_value());
    update();
}

void WindLines::advance(double date) {
    double before = clock_.frame().flow;
    // Sampled before the early return below, so the clock keeps moving through ticks that repaint
    // nothing.
    clock_.sample(date, input_.leftRPM, input_.rightRPM, input_.maxRPM, input_.hasFans, animating());
    const double flow = clock_.frame().flow;
    // Compared at the size and pixel scale the last frame was drawn at (a change of either repaints
    // anyway): asking the window for its scale at every tick cost more than the comparison.
    if (flow == before || (shownSteps_ && stepsSize_ == size() && *shownSteps_ == stepsAt(flow))) {
        return;
    }
    update(); // painted in one pass with whatever else ticked on this frame of the pulse
}

QRect WindLines::bandOf(std::size_t index, QSize size, double dpr) {
    const WindLine& line = WindLinesPainter::lines()[index];
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    const QRectF band = WindLinesPainter::path(line, whole)
                            .controlPointRect()
                            .adjusted(-line.width, -line.width, line.width, line.width) &
                        whole;
    return QRectF(band.x() * dpr, band.y() * dpr, band.width() * dpr, band.height() * dpr).toAlignedRect();
}

int WindLines::stepCount(std::size_t index, QSize size, double dpr) {
    const WindLine& line = WindLinesPainter::lines()[index];
    const double period = WindLinesPainter::period(line, size.width() / WindLinesPainter::designWidth);
    if (!(period > 0)) {
        return 0;
    }
    // At least 1, which also keeps the bounds of the clamp below in order.
    const int fine = std::max(1, static_cast<int>(std::lround(period * dpr * stepsPerPixel)));
    const QRect band = bandOf(index, size, dpr);
    const double pictureBytes = 4.0 * band.width() * band.height();
    if (!(pictureBytes > 0)) {
        return fine;
    }
    // Each line an equal share of the limit.
    const double lineBytes = static_cast<double>(pictureBytesLimit) / WindLinesPainter::lines().size();
    // The first line at 1200 × 24 and dpr 2 has a period of 460 points, so 1840 fine steps; a
    // picture of 2248 × 21 pixels takes 188,832 bytes, and a third of 8 MiB holds 14 of them. One
    // step is kept even when a single picture exceeds the share.
    return static_cast<int>(std::clamp(std::floor(lineBytes / pictureBytes), 1.0, static_cast<double>(fine)));
}

std::array<int, 3> WindLines::stepsAt(double flow) const {
    std::array<int, 3> steps{-1, -1, -1};
    // Uses the size the pictures were made for, so the steps match stepCounts_ whatever size the
    // widget has now.
    const double s = stepsSize_.width() / WindLinesPainter::designWidth;
    for (std::size_t i = 0; i < WindLinesPainter::lines().size(); ++i) {
        const WindLine& line = WindLinesPainter::lines()[i];
        const double period = WindLinesPainter::period(line, s);
        const int count = stepCounts_[i];
        if (count <= 0 || !(period > 0)) {
            continue;
        }
        // The phase as a step of the period, wrapped into it.
        const double turns = WindLinesPainter::dashPhase(line, flow, s) / period;
        // Taking off the floor brings negative turns into range too: -0.25 becomes 0.75. A
        // fraction near 1 can round up to count itself, as 0.997 × 92 does to 92, and the
        // remainder sends it back to step 0.
        steps[i] = static_cast<int>(std::lround((turns - std::floor(turns)) * count)) % count;
    }
    return steps;
}

void WindLines::fitSteps(double dpr) {
    if (stepsSize_ == size() && stepsScale_ == dpr && stepsAccent_ == theme_->accent &&
        stepsWheat_ == theme_->wheat) {
        return;
    }
    for (auto& line : steps_) {
        // Emptying matters even if the count stays the same: stepPicture() checks only the list's
        // length and would go on using the old pictures.
        line.clear();
    }
    stepsSize_ = size();
    stepsScale_ = dpr;
    stepsAccent_ = theme_->accent;
    stepsWheat_ = theme_->wheat;
    // Each picture covers its line's band only, in whole device pixels.
    for (std::size_t i = 0; i < WindLinesPainter::lines().size(); ++i) {
        bands_[i] = bandOf(i, size(), dpr);
        stepCounts_[i] = stepCount(i, size(), dpr);
    }
}

// The returned pointer leads into steps_, so it holds only until that line's list is cleared or
// refilled; paintMoving() draws from it at once.
const QImage* WindLines::stepPicture(std::size_t index, int step, QRect* pixels) {
    const WindLine& line = WindLinesPainter::lines()[index];
    const double dpr = stepsScale_;
    const double period = WindLinesPainter::period(line, width() / WindLinesPainter::designWidth);
    const int count = stepCounts_[index];
    *pixels = bands_[index];
    if (pixels->isEmpty() || step < 0 || step >= count) {
        return nullptr;
    }
    auto& pictures = steps_[index];
    if (static_cast<int>(pictures.size()) != count) {
        pictures.assign(static_cast<std::size_t>(count), QImage());
    }
    QImage& picture = pictures[static_cast<std::size_t>(step)];
    if (picture.isNull()) {
        const QPointF origin(pixels->x() / dpr, pixels->y() / dpr);
        picture = QImage(pixels->size(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter q(&picture);
        // Moves the band's corner to the picture's origin, so the line can be drawn with the whole
        // widget's rectangle and keeps its curve and gradient.
        q.translate(-origin);
        WindLinesPainter::paintLine(q, rect(), index, period * step / count, *theme_);
    }
    return &picture;
}

void WindLines::paintMoving(QPainter& p, double flow, double dpr) {
    fitSteps(dpr);
    if (background_) {
        p.fillRect(rect(), *background_);
    }
    const std::array<int, 3> steps = stepsAt(flow);
    // Also tells paintEvent() that moving frames were shown, so the first still frame lets go of
    // their pictures.
    shownSteps_ = steps;
    for (std::size_t i = 0; i < WindLinesPainter::lines().size(); ++i) {
        QRect pixels;
        if (const QImage* picture = steps[i] < 0 ? nullptr : stepPicture(i, steps[i], &pixels)) {
            p.drawImage(QPointF(pixels.x() / dpr, pixels.y() / dpr), *picture);
        }
    }
}

void WindLines::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double flow = clock_.frame().flow;
    if (timeline_->isActive()) {
        paintMoving(p, flow, devicePixelRatioF());
        return;
    }
    if (shownSteps_) {
        // The lines came to rest: their moving pictures go until they move again.
        letGoOfPictures();
    }
    PaintKey key;
    // Holds what the drawing below reads besides the size passed beside it; anything new it comes
    // to depend on belongs here too. has_value() tells no background from a default QColor.
    key << flow << background_.has_value() << background_.value_or(QColor()) << theme_->accent
        << theme_->wheat;
    picture_.paint(p, QPointF(0, 0), size(), key.bytes(), [this, flow](QPainter& q) {
        if (background_) {
            q.fillRect(rect(), *background_);
        }
        WindLinesPainter::paint(q, rect(), flow, *theme_);
    });
}

void WindLines::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden with its window (closed, not minimised) or on its own: the pictures are drawn again as the
    // lines show.
    if (!event->spontaneous()) {
        letGoOfPictures();
        picture_.clear();
    }
}

void WindLines::letGoOfPictures() {
    for (auto& line : steps_) {
        line = {};
    }
    // A default QSize is -1 × -1, which no widget has, so the next moving frame fails the
    // comparison in fitSteps() and works out bands and counts again.
    stepsSize_ = {};
    shownSteps_.reset();
}

bool WindLines::holdsMovingPictures() const {
    return std::any_of(steps_.begin(), steps_.end(), [](const auto& line) { return !line.empty(); });
}

std::size_t WindLines::movingPictureBytes() const {
    std::size_t bytes = 0;
    for (const auto& line : steps_) {
        for (const QImage& picture : line) {
            // Steps not drawn yet are null images and add 0.
            bytes += static_cast<std::size_t>(picture.sizeInBytes());
        }
    }
    return bytes;
}

} // namespace norlo
