#include "Norlo/GUI/Xray/LaptopStillLayers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include <QFontMetricsF>
#include <QPainter>

#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Xray/XrayCoverage.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// The canvas's transform and the view's clip on a painter over the view's picture.
void place(QPainter& p, const LaptopStillLayers::Canvas& c) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setClipRect(QRectF(QPointF(0, 0), QSizeF(c.size)), Qt::IntersectClip);
    p.translate(c.shift);
    p.scale(c.scale, c.scale);
}

// Where a canvas rectangle lies in the picture's device pixels, with room for the pixels' rounding and a
// glow layer's margin of two points past its blur.
QRect toPixels(const LaptopStillLayers::Canvas& c, const QRectF& area) {
    const int pad = saturatingInt(2 * c.dpr, Rounding::up) + 2;
    const QRectF points(c.shift + area.topLeft() * c.scale, c.shift + area.bottomRight() * c.scale);
    const QRectF pixels(points.topLeft() * c.dpr, points.bottomRight() * c.dpr);
    QRect r = pixels.toAlignedRect().adjusted(-pad, -pad, pad, pad);
    // On whole points where a point is whole pixels: the seats' parts are clipped to it in points.
    if (const int d = saturatingInt(c.dpr); d > 1 && d == c.dpr) {
        auto down = [d](int v) { return v >= 0 ? v / d * d : -((-v + d - 1) / d * d); };
        r = QRect(QPoint(down(r.left()), down(r.top())),
                  QPoint(down(r.right() + d) - 1, down(r.bottom() + d) - 1));
    }
    return r & QRect(QPoint(0, 0), c.pixels());
}

// `pixels` (on whole points, at a whole pixel ratio) in points, for a clip.
QRegion clipInPoints(const LaptopStillLayers::Canvas& c, const QRegion& pixels) {
    const int d = saturatingInt(c.dpr);
    QRegion points;
    for (const QRect& r : pixels) {
        points |= QRect(r.left() / d, r.top() / d, r.width() / d, r.height() / d);
    }
    return points;
}

// `from`'s pixels at `fromAt` copied into `to`'s over `rect` (both of one format).
void copyInto(QImage& to, const QImage& from, QPoint fromAt, const QRect& rect) {
    const auto bytesPerPixel = static_cast<std::size_t>(to.depth() / 8);
    for (int y = 0; y < rect.height(); ++y) {
        std::memcpy(to.scanLine(rect.top() + y) + static_cast<std::size_t>(rect.left()) * bytesPerPixel,
                    from.constScanLine(fromAt.y() + y) + static_cast<std::size_t>(fromAt.x()) * bytesPerPixel,
                    static_cast<std::size_t>(rect.width()) * bytesPerPixel);
    }
}

// place(), and a clip to `changed` (device pixels on whole points) unless `whole`.
void placeWithin(QPainter& p, const LaptopStillLayers::Canvas& c, const QRegion& changed, bool whole) {
    if (!whole) {
        p.setClipRegion(clipInPoints(c, changed));
    }
    place(p, c);
}

} // namespace

QSize LaptopStillLayers::Canvas::pixels() const {
    return {std::max(1, saturatingInt(size.width() * dpr, Rounding::up)),
            std::max(1, saturatingInt(size.height() * dpr, Rounding::up))};
}

LaptopStillLayers::UnderKey LaptopStillLayers::underKey(const LaptopScene& scene) {
    return {scene.fanCount, &scene.palette(), scene.unit};
}

LaptopStillLayers::SeatsKey LaptopStillLayers::seatsKey(const LaptopScene& scene, bool restingBlades) {
    return {scene.seats(), &scene.palette(), scene.hover, scene.focused, restingBlades && scene.seats() > 0};
}

std::vector<QRect> LaptopStillLayers::heatPixels(const Canvas& canvas, int fanCount) {
    std::vector<QRect> pixels;
    for (const QRectF& area : LaptopDrawing::heatAreas(fanCount)) {
        pixels.push_back(toPixels(canvas, area));
    }
    return pixels;
}

std::vector<QRect> LaptopStillLayers::seatPixels(const Canvas& canvas, int fanCount) {
    std::vector<QRect> pixels;
    for (const QRectF& area : LaptopDrawing::seatAreas(fanCount)) {
        pixels.push_back(toPixels(canvas, area));
    }
    return pixels;
}

std::vector<QRect> LaptopStillLayers::inPoints(const QRegion& pixels, const Canvas& canvas) {
    const QRect view(QPoint(0, 0), canvas.size);
    std::vector<QRect> points;
    for (const QRect& r : pixels) {
        points.push_back(
            QRectF(QPointF(r.topLeft()) / canvas.dpr, QSizeF(r.size()) / canvas.dpr).toAlignedRect() & view);
    }
    return points;
}

LaptopStillLayers::Plan LaptopStillLayers::plan(const Canvas& canvas, const LaptopScene& scene,
                                                bool restingBlades, bool all) const {
    std::optional<UpToDate> asked;
    if (!all) {
        asked = UpToDate{canvas, scene, restingBlades, NumberLocale::current()};
        if (upToDate_ == asked) {
            return {};
        }
    }
    QRegion whole(QRect(QPoint(0, 0), canvas.pixels()));
    const bool seats = !(seatsKey(scene, restingBlades) == seatsKey_);
    if (!all && !seats && canvas_ && *canvas_ == canvas && look_ &&
        LaptopDrawing::looksAlike(*look_, lookOf(scene))) {
        upToDate_ = std::move(asked);
        return {};
    }
    // All of it for a new canvas, case or pipe, and between whole pixels a point, where a clip in points
    // would not fall on the pixels copied.
    if (all || !canvas_ || !(*canvas_ == canvas) || still_.isNull() || under_.isNull() ||
        !(underKey(scene) == underKey_) || canvas.dpr != std::round(canvas.dpr)) {
        return {Redraw::whole, whole, {}, {}, false};
    }
    if (!seats) {
        if (std::optional<Plan> figures = figuresAlone(canvas, scene)) {
            return *figures;
        }
        if (std::optional<Plan> aroundDie = heatAroundDie(canvas, scene)) {
            aroundDie->pixels &= whole;
            return *aroundDie;
        }
    }
    // The heat's parts are drawn again whole whenever their colours change: they go over what lay under
    // them in each of their areas.
    QRegion changed;
    for (const QRect& r : heatPixels(canvas, scene.fanCount)) {
        changed |= r;
    }
    if (seats) {
        for (const QRect& r : seatPixels(canvas, scene.fanCount)) {
            changed |= r;
        }
    }
    changed &= whole;
    return {Redraw::heat, changed, {}, changed, false};
}

LaptopScene LaptopStillLayers::keepingColours(const LaptopScene& scene) const {
    LaptopScene kept = scene;
    kept.temperature = shown_ ? shown_->temperature : scene.temperature;
    kept.coolParts = shown_ ? shown_->coolParts : std::nullopt;
    kept.printed = scene.printedTemperature();
    return kept;
}

LaptopScene LaptopStillLayers::keepingCool(const LaptopScene& scene) const {
    LaptopScene kept = scene;
    kept.coolParts = shown_ ? shown_->coolPartsTemperature() : scene.coolPartsTemperature();
    return kept;
}

bool LaptopStillLayers::placesKept(const LaptopDrawing::Look& now) const {
    return look_ && shown_ && places_.size() == now.texts.size() && look_->texts.size() == now.texts.size();
}

bool LaptopStillLayers::addChangedFigures(Plan& plan, const Canvas& canvas, const LaptopScene& drawn,
                                          bool coolOnly) const {
    const std::vector<LaptopDrawing::Figure> figures = LaptopDrawing::figures(drawn);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        if ((coolOnly && !LaptopDrawing::isCoolFigure(i)) || look_->texts[i] == figures[i].text) {
            continue;
        }
        const QRect needs = toPixels(canvas, measured(figures[i]).area);
        if (needs.isEmpty()) {
            continue; // out of the view
        }
        if (!places_[i].pixels.contains(needs)) {
            return false;
        }
        plan.figures.push_back(i);
        plan.pixels |= places_[i].pixels;
    }
    return true;
}

std::optional<LaptopStillLayers::Plan> LaptopStillLayers::figuresAlone(const Canvas& canvas,
                                                                       const LaptopScene& scene) const {
    const LaptopDrawing::Look& now = lookOf(scene);
    if (!placesKept(now) || !LaptopDrawing::coloursAlike(*look_, now)) {
        return std::nullopt;
    }
    Plan plan{Redraw::figures, {}, {}, {}, false};
    if (!addChangedFigures(plan, canvas, keepingColours(scene), false)) {
        return std::nullopt;
    }
    return plan;
}

std::optional<LaptopStillLayers::Plan> LaptopStillLayers::heatAroundDie(const Canvas& canvas,
                                                                        const LaptopScene& scene) const {
    const LaptopDrawing::Look& now = lookOf(scene);
    if (!placesKept(now) || !LaptopDrawing::coolColoursAlike(*look_, now)) {
        return std::nullopt;
    }
    std::vector<QRect> areas = heatPixels(canvas, scene.fanCount);
    areas.resize(areas.size() - LaptopDrawing::coolAreas);
    Plan plan{Redraw::heat, {}, {}, {}, true};
    for (const QRect& r : areas) {
        plan.heat |= r;
    }
    plan.pixels = plan.heat;
    // The cool parts' figures that changed, drawn alone in places the heat around the die does not meet.
    if (!addChangedFigures(plan, canvas, keepingCool(scene), true) ||
        std::any_of(plan.figures.begin(), plan.figures.end(),
                    [&](std::size_t i) { return plan.heat.intersects(places_[i].pixels); })) {
        return std::nullopt;
    }
    return plan;
}

LaptopStillLayers::Measured LaptopStillLayers::measured(const LaptopDrawing::Figure& figure) const {
    // Kept about the figure's centre: the two heatsinks print the same texts in one font in turn.
    auto key = std::make_pair(figure.text, figure.font);
    auto found = measured_.find(key);
    if (found == measured_.end()) {
        if (measured_.size() >= maxMeasured) {
            measured_.clear();
        }
        const Measured m{LaptopDrawing::figureArea(figure).translated(-figure.at),
                         QFontMetricsF(figure.font).horizontalAdvance(QLatin1Char('0'))};
        found = measured_.emplace(std::move(key), m).first;
    }
    return {found->second.area.translated(figure.at), found->second.digit};
}

std::vector<QRect> LaptopStillLayers::placesOf(const Canvas& canvas, const LaptopScene& scene,
                                               const QRegion& drawn,
                                               const std::vector<std::size_t>& which) const {
    std::vector<QRect> places;
    QRegion taken;
    const std::vector<LaptopDrawing::Figure> figures = LaptopDrawing::figures(scene);
    for (const std::size_t i : which) {
        const LaptopDrawing::Figure& figure = figures[i];
        const Measured m = measured(figure);
        const double slack = placeSlackDigits * m.digit;
        const QRect r = toPixels(canvas, m.area.adjusted(-slack, 0, slack, 0));
        if (!QRegion(r).subtracted(drawn).isEmpty() || taken.intersects(r)) {
            return {};
        }
        taken |= r;
        places.push_back(r);
    }
    return places;
}

std::vector<QRect> LaptopStillLayers::changes(const Canvas& canvas, const LaptopScene& scene,
                                              bool restingBlades) const {
    return inPoints(plan(canvas, scene, restingBlades, false).pixels, canvas);
}

const LaptopDrawing::Look& LaptopStillLayers::lookOf(const LaptopScene& scene) const {
    NumberLocale numbers = NumberLocale::current();
    if (!asked_ || !(asked_->scene == scene) || !(asked_->numbers == numbers)) {
        asked_ = Asked{scene, std::move(numbers), LaptopDrawing::look(scene)};
    }
    return asked_->look;
}

bool LaptopStillLayers::upToDate(const Canvas& canvas, const LaptopScene& scene, bool restingBlades) const {
    return !still_.isNull() && plan(canvas, scene, restingBlades, false).redraw == Redraw::none;
}

std::vector<QRect> LaptopStillLayers::render(const Canvas& canvas, const LaptopScene& scene,
                                             bool restingBlades, const QFont& font, bool all) {
    const Plan planned = plan(canvas, scene, restingBlades, all);
    if (planned.redraw != Redraw::none) {
        upToDate_.reset(); // the picture changes
    }
    const QRegion& changed = planned.pixels;
    if (planned.redraw == Redraw::none) {
        return {};
    }
    if (planned.redraw == Redraw::figures) {
        const LaptopScene kept = keepingColours(scene);
        drawAlone(canvas, kept, planned.figures, changed, font, places_);
        drawSeats(canvas, scene, restingBlades, changed, false, font);
        shown_ = kept;
        look_ = LaptopDrawing::look(kept);
        return inPoints(changed, canvas);
    }
    const QSize pixels = canvas.pixels();
    const bool whole = planned.redraw == Redraw::whole;
    if (whole) {
        if (under_.size() != pixels) {
            under_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        under_.setDevicePixelRatio(canvas.dpr);
        under_.fill(Qt::transparent);
        drawOnPooledThread(under_, font, [&](QPainter& p) {
            place(p, canvas);
            LaptopDrawing::drawChassis(p, scene);
            LaptopDrawing::drawHeatPipe(p, scene);
        });
    }
    if (still_.size() != pixels) {
        still_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    still_.setDevicePixelRatio(canvas.dpr);
    // The cool parts keep their colours, and their figures their places, where the heat around the die
    // alone is drawn again.
    const LaptopScene drawn = planned.coolKept ? keepingCool(scene) : scene;
    const QRegion heat = whole ? changed : planned.heat;
    // What lies under the heat, back where it is drawn again.
    for (const QRect& r : heat) {
        copyInto(still_, under_, r.topLeft(), r);
    }
    std::vector<std::size_t> redrawn;
    for (std::size_t i = 0; i < LaptopDrawing::figures(drawn).size(); ++i) {
        if (!planned.coolKept || !LaptopDrawing::isCoolFigure(i)) {
            redrawn.push_back(i);
        }
    }
    // Between whole pixels a point the figures are not drawn alone (a clip in points misses the pixels).
    const std::vector<QRect> places =
        canvas.dpr == std::round(canvas.dpr) ? placesOf(canvas, drawn, heat, redrawn) : std::vector<QRect>{};
    std::vector<Place> previous = std::move(places_);
    places_.clear();
    std::vector<Place> taken(places.size());
    drawOnPooledThread(still_, font, [&](QPainter& p) {
        // The heat's parts paint within their areas alone, all of which are among those copied; the
        // figures over them, once what lies beneath each is kept.
        place(p, canvas);
        LaptopDrawing::drawHeatsinks(p, drawn, false);
        LaptopDrawing::drawBoard(p, drawn, false, !planned.coolKept);
        for (std::size_t k = 0; k < places.size(); ++k) {
            taken[k] = {places[k], std::as_const(still_).copy(places[k])};
        }
        LaptopDrawing::drawFigures(p, drawn, redrawn);
    });
    // The cool parts' changed figures, over what was kept beneath them.
    drawAlone(canvas, drawn, planned.figures, changed, font, previous);
    if (!places.empty() && planned.coolKept) {
        for (std::size_t k = 0; k < places.size(); ++k) {
            previous[redrawn[k]] = std::move(taken[k]);
        }
        places_ = std::move(previous);
    } else if (!places.empty()) {
        places_ = std::move(taken);
    }
    drawSeats(canvas, scene, restingBlades, changed, whole, font);
    canvas_ = canvas;
    underKey_ = underKey(scene);
    seatsKey_ = seatsKey(scene, restingBlades);
    look_ = lookOf(drawn);
    shown_ = drawn;
    return inPoints(changed, canvas);
}

void LaptopStillLayers::drawAlone(const Canvas& canvas, const LaptopScene& scene,
                                  const std::vector<std::size_t>& which, const QRegion& changed,
                                  const QFont& font, const std::vector<Place>& places) {
    if (which.empty()) {
        return;
    }
    // What lay beneath each figure, then the figure over it. Text under a clip: drawn here rather than
    // handed to the pool.
    for (const std::size_t i : which) {
        copyInto(still_, places[i].beneath, QPoint(0, 0), places[i].pixels);
    }
    QPainter p(&still_);
    p.setFont(font);
    placeWithin(p, canvas, changed, false);
    LaptopDrawing::drawFigures(p, scene, which);
}

LaptopStillLayers::SeatsCovered
LaptopStillLayers::seatsCoveredFor(const Canvas& canvas, const LaptopScene& scene, bool restingBlades) {
    return {canvas, scene.seats(), &scene.palette(), seatsKey(scene, restingBlades).restingBlades};
}

void LaptopStillLayers::coverSeats(const Canvas& canvas, const LaptopScene& scene, bool restingBlades) {
    const SeatsCovered wanted = seatsCoveredFor(canvas, scene, restingBlades);
    if (seatsCovered_ == wanted) {
        return;
    }
    seatsCovered_ = wanted;
    seatInks_.clear();
    if (wanted.fanCount == 0) {
        return;
    }
    // Each shape drawn alone on a picture of the whole canvas, as the picture's painter would draw it; it
    // paints within its seat's area alone, which is all that is cleared and searched.
    QImage drawn(canvas.pixels(), QImage::Format_Alpha8);
    drawn.setDevicePixelRatio(canvas.dpr);
    const std::vector<QRect> areas = seatPixels(canvas, wanted.fanCount);
    for (int seat = 0; seat < wanted.fanCount; ++seat) {
        const QRect area = areas[static_cast<std::size_t>(seat)];
        for (const LaptopDrawing::SeatShape& shape :
             LaptopDrawing::seatShapes(seat, scene.palette(), wanted.blades)) {
            if (shape.pen && shape.pen->widthF() * canvas.scale * canvas.dpr <= 1) {
                const double pad = shape.pen->widthF();
                const QRectF inCanvas = shape.path.controlPointRect().adjusted(-pad, -pad, pad, pad);
                seatInks_.push_back({{}, {}, 0, shape, toPixels(canvas, inCanvas)});
                continue;
            }
            if (area.isEmpty()) {
                continue;
            }
            for (int y = area.top(); y <= area.bottom(); ++y) {
                std::memset(drawn.scanLine(y) + area.left(), 0, static_cast<std::size_t>(area.width()));
            }
            QPainter p(&drawn);
            place(p, canvas);
            if (shape.pen) {
                QPen pen = *shape.pen;
                pen.setColor(Qt::white);
                p.strokePath(shape.path, pen);
            } else {
                p.fillPath(shape.path, Qt::white);
            }
            p.end();
            const QImage inArea(std::as_const(drawn).constScanLine(area.top()) + area.left(), area.width(),
                                area.height(), drawn.bytesPerLine(), QImage::Format_Alpha8);
            const QRect covered = XrayCoverage::covered(inArea).translated(area.topLeft());
            if (!covered.isEmpty()) {
                seatInks_.push_back({drawn.copy(covered),
                                     covered.topLeft(),
                                     XrayCoverage::paintedColour(shape.colour),
                                     std::nullopt,
                                     {}});
            }
        }
    }
}

void LaptopStillLayers::drawSeats(const Canvas& canvas, const LaptopScene& scene, bool restingBlades,
                                  const QRegion& changed, bool whole, const QFont& font) {
    // The seats' parts over the heat, where the picture changes: elsewhere they are there already. The
    // glows are drawn under a clip on whole pixels; the shapes' pixels blended as Qt paints them.
    const std::vector<QRect> seats = seatPixels(canvas, scene.fanCount);
    if (!whole &&
        std::none_of(seats.begin(), seats.end(), [&](const QRect& r) { return changed.intersects(r); })) {
        return; // a figure between the seats
    }
    if (whole && !(seatsCovered_ == seatsCoveredFor(canvas, scene, restingBlades))) {
        // A new canvas or scheme: drawn straight, the coverage made only once a part of the picture is
        // drawn again (a zoom's flight draws all of it at each step).
        drawOnPooledThread(still_, font, [&](QPainter& p) {
            place(p, canvas);
            LaptopDrawing::drawFanHousings(p, scene);
            if (seatsKey(scene, restingBlades).restingBlades) {
                LaptopDrawing::drawFanBlades(p, scene, AirflowFrame{});
            }
            LaptopDrawing::drawFanForeground(p, scene);
        });
        return;
    }
    if (scene.focused ||
        std::any_of(scene.hover.begin(), scene.hover.end(), [](double h) { return h > 0; })) {
        drawOnPooledThread(still_, font, [&](QPainter& p) {
            placeWithin(p, canvas, changed, whole);
            LaptopDrawing::drawFanGlows(p, scene);
        });
    }
    coverSeats(canvas, scene, restingBlades);
    const QRegion where = whole ? QRegion(still_.rect()) : changed;
    for (const SeatInk& ink : seatInks_) {
        if (ink.thin) {
            if (!whole && !changed.intersects(ink.reach)) {
                continue; // a figure's box away from the line
            }
            QPainter p(&still_);
            placeWithin(p, canvas, changed, whole);
            p.strokePath(ink.thin->path, *ink.thin->pen);
            continue;
        }
        const QRegion inked = where.intersected(QRect(ink.at, ink.coverage.size()));
        for (const QRect& r : inked) {
            const qsizetype stride = ink.coverage.bytesPerLine();
            const XrayCoverage::View part{ink.coverage.constBits() + ((r.y() - ink.at.y()) * stride) +
                                              (r.x() - ink.at.x()),
                                          r.width(), r.height(), stride};
            XrayCoverage::blend(still_, part, r.topLeft(), nullptr, ink.colour);
        }
    }
}

void LaptopStillLayers::dropParts() {
    // The picture stays up to date; its next change draws all of it.
    upToDate_.reset();
    under_ = QImage();
    places_.clear();
    seatInks_.clear();
    seatsCovered_.reset();
}

} // namespace norlo
