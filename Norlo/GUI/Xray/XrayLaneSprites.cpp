#include "Norlo/GUI/Xray/XrayLaneSprites.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <QPainter>
#include <QPolygonF>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Xray/XrayCoverage.h"

namespace norlo {

namespace {

// The lanes' shading as painted at every pixel of a layer.
QImage spriteShade(const QTransform& transform, QSize size, const XrayLaneShading& shading) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bool invertible = false;
    const QTransform back = transform.inverted(&invertible);
    if (invertible && !image.isNull()) {
        QPainter q(&image);
        q.setTransform(transform);
        q.fillRect(back.mapRect(QRectF(image.rect()).adjusted(-2, -2, 2, 2)), QBrush(shading.gradient()));
    }
    return image;
}

QPen ghostPen(const QBrush& brush, double width) {
    QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// One open path: a move, then lines and curves.
bool isOnePath(const XrayPath& path) {
    if (path.elements.size() < 2 || path.elements.front().kind != XrayPath::Kind::move) {
        return false;
    }
    return std::all_of(path.elements.begin() + 1, path.elements.end(), [](const XrayPath::Element& e) {
        return e.kind == XrayPath::Kind::line || e.kind == XrayPath::Kind::quad ||
               e.kind == XrayPath::Kind::cubic;
    });
}

bool isOnePolyline(const XrayPath& path) {
    return std::all_of(path.elements.begin() + 1, path.elements.end(),
                       [](const XrayPath::Element& e) { return e.kind == XrayPath::Kind::line; });
}

// The polyline along which Qt's dasher strokes a path at a transform: Qt flattens curves at half a device
// pixel, as the path's own polygons are flattened in device space. Empty when that is not one polyline.
std::vector<QPointF> flattened(const QPainterPath& path, const QTransform& transform) {
    bool invertible = false;
    const QTransform back = transform.inverted(&invertible);
    const QList<QPolygonF> polygons = path.toSubpathPolygons(transform);
    if (!invertible || polygons.size() != 1) {
        return {};
    }
    std::vector<QPointF> points;
    points.reserve(static_cast<std::size_t>(polygons.front().size()));
    for (const QPointF& point : polygons.front()) {
        points.push_back(back.map(point));
    }
    return points;
}

double pixelsPerUnit(const QTransform& t) {
    return std::sqrt(std::abs(t.determinant()));
}

} // namespace

double XrayLaneSprites::roundedPhase(double phase, double period, int steps) {
    if (!(period > 0) || steps <= 0) {
        return phase;
    }
    const double step = period / steps;
    double r = std::fmod(phase, period);
    if (r < 0) {
        r += period;
    }
    return static_cast<double>(std::lround(r / step) % steps) * step;
}

void XrayLaneSprites::clear() {
    groups_.clear();
    lanes_.clear();
    lanesBounds_ = QRectF();
    lanesKey_ = 0;
    shadings_.clear();
    ink_ = nullptr;
    canvas_ = {};
    layerKeep_ = QImage();
    glowKeep_ = QImage();
    glowCover_.clear();
    glowCovered_.clear();
    glowPainted_ = QRect();
    glowBlur_ = {};
    glowBlurBytes_ = {};
    fadesOf_.clear();
    fades_.clear();
    fadeBytes_ = 0;
    bytes_ = 0;
    masksDrawn_ = 0;
    masksOffStrip_ = 0;
    overLimit_ = false;
    store_.clear();
    blades_.clear();
}

XrayLaneSprites::StoredFade XrayLaneSprites::storeFade(const XrayFade& fade, const QTransform& transform,
                                                       QSize size) {
    // Qt erases a pixel under destination-out by multiplying it by one share (from the fade's colour and
    // the shape's coverage there), rounded as spriteByteMul rounds: on opaque white, that share is what is
    // left of each channel.
    QImage white(size, QImage::Format_ARGB32_Premultiplied);
    if (white.isNull()) {
        return {};
    }
    white.fill(0xffffffff);
    {
        QPainter q(&white);
        q.setRenderHint(QPainter::Antialiasing, true);
        q.setTransform(transform);
        q.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        fade.fill(q);
    }
    QImage keep(size, QImage::Format_Alpha8);
    QRect touched;
    for (int y = 0; y < size.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(white.constScanLine(y));
        uchar* to = keep.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            to[x] = static_cast<uchar>(qAlpha(from[x]));
            if (to[x] != 255) {
                touched |= QRect(x, y, 1, 1);
            }
        }
    }
    if (touched.isEmpty()) {
        return {};
    }
    return {keep.copy(touched), touched.topLeft()};
}

void XrayLaneSprites::erase(QImage& image, const StoredFade& fade) {
    if (fade.keep.isNull()) {
        return;
    }
    const int width = fade.keep.width();
    const int height = fade.keep.height();
    for (int y = 0; y < height; ++y) {
        const uchar* k = fade.keep.constScanLine(y);
        XrayCoverage::multiply(reinterpret_cast<QRgb*>(image.scanLine(fade.at.y() + y)) + fade.at.x(), k,
                               width);
    }
}

quint64 XrayLaneSprites::newLanesKey() {
    static std::atomic<quint64> last{0};
    return ++last;
}

bool XrayLaneSprites::fits(const Canvas& canvas, const XrayInk& ink) const {
    return canvas == canvas_ && &ink == ink_;
}

bool XrayLaneSprites::sameLanes(const std::vector<XrayLaneGroup>& groups) const {
    if (groups.size() != lanes_.size()) {
        return false;
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].lanes != lanes_[g] || !(groups[g].shading == shadings_[g])) {
            return false;
        }
    }
    return true;
}

void XrayLaneSprites::rebuild(const Canvas& canvas, const std::vector<XrayLaneGroup>& groups,
                              const XrayInk& ink) {
    clear();
    canvas_ = canvas;
    ink_ = &ink;
    const bool light = ink.isLight;
    ghostInk_ = XrayCoverage::paintedColour(XrayInk::at(ink.laneGhost, 0.06));
    coreInk_ = XrayCoverage::paintedColour(XrayInk::at(ink.air, light ? 0.18 : 0.7));
    fineInk_ = XrayCoverage::paintedColour(XrayInk::at(ink.air, 0.4));
    const double layerScale = pixelsPerUnit(canvas.layer);
    for (const auto& group : groups) {
        lanes_.push_back(group.lanes);
        shadings_.push_back(group.shading);
        Group& built = groups_.emplace_back();
        for (std::size_t j = 0; j < group.lanes.size(); ++j) {
            Lane& lane = built.lanes.emplace_back();
            lane.original = group.lanes[j].toPainterPath();
            std::vector<QPointF> points;
            if (isOnePolyline(group.lanes[j])) {
                for (const auto& e : group.lanes[j].elements) {
                    points.push_back(e.points[0]);
                }
                lane.path = lane.original;
            } else {
                points = flattened(lane.original, canvas.layer);
                lane.path = QPainterPath();
                if (!points.empty()) {
                    lane.path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
                }
            }
            double length = 0;
            for (const QPointF& point : points) {
                if (!lane.points.empty()) {
                    length +=
                        std::hypot(point.x() - lane.points.back().x(), point.y() - lane.points.back().y());
                }
                lane.points.push_back(point);
                lane.arc.push_back(length);
            }
            const XrayLaneStyle& s = XrayLanes::style(j);
            // The glow steps with its dashes, by the layer's pixels, though it is drawn coarser.
            const std::array<const std::array<double, 2>*, strokeCount> patterns{&s.dash, &s.dash,
                                                                                 &s.coreDash, &s.fineDash};
            for (std::size_t k = 0; k < strokeCount; ++k) {
                const double period = (*patterns[k])[0] + (*patterns[k])[1];
                Dashes& d = lane.dashes[k];
                if (!(period > 0) || (light && k == fine)) {
                    continue;
                }
                d.steps = std::max(1, static_cast<int>(std::lround(period * layerScale * stepsPerPixel)));
                const double step = period / d.steps;
                d.masks.resize(static_cast<std::size_t>(d.steps) +
                               static_cast<std::size_t>(std::ceil(length / step)) + 2);
            }
        }
        // The main strokes read the shading along their lanes alone; the whole image goes once their strips
        // are cut from it.
        const QImage whole = spriteShade(canvas.layer, canvas.layerSize, group.shading);
        for (std::size_t j = 0; j < built.lanes.size(); ++j) {
            Lane& lane = built.lanes[j];
            const double width = XrayLanes::style(j).mainW;
            if (width * layerScale > 1 && !lane.points.empty()) {
                lane.shade = stripOf(lane, whole, canvas.layer, width);
                bytes_ += lane.shade.bytes();
            }
        }
        built.glowShade = spriteShade(canvas.glow, canvas.glowSize, group.shading);
        bytes_ += static_cast<std::size_t>(built.glowShade.sizeInBytes());
    }
}

XrayShadeStrip XrayLaneSprites::stripOf(const Lane& lane, const QImage& shade, const QTransform& transform,
                                        double width) {
    // The stroke solid and a little wider covers every dash of it with their antialiased edges: the dashes'
    // round caps and mitred joins lie within the solid stroke's.
    const double scale = pixelsPerUnit(transform);
    const double wide = width + (2 * stripPad / scale);
    const double pad = (wide * scale) + 3;
    const QRect box = transform.map(QPolygonF(QList<QPointF>(lane.points.begin(), lane.points.end())))
                          .boundingRect()
                          .adjusted(-pad, -pad, pad, pad)
                          .toAlignedRect() &
                      shade.rect();
    if (box.isEmpty()) {
        return {};
    }
    QImage reach(box.size(), QImage::Format_Alpha8);
    reach.fill(0);
    QPainter q(&reach);
    q.setRenderHint(QPainter::Antialiasing, true);
    q.setTransform(transform * QTransform::fromTranslate(-box.x(), -box.y()));
    q.setBrush(Qt::NoBrush);
    q.setPen(ghostPen(QBrush(Qt::white), wide));
    q.drawPath(lane.path);
    q.end();
    return {shade, reach, box.topLeft(), stripMargin};
}

const QImage& XrayLaneSprites::wholeShade(std::size_t group) {
    Group& g = groups_[group];
    if (g.shade.isNull()) {
        ++picturesMade_;
        g.shade = spriteShade(canvas_.layer, canvas_.layerSize, shadings_[group]);
        bytes_ += static_cast<std::size_t>(g.shade.sizeInBytes());
    }
    return g.shade;
}

uchar* XrayLaneSprites::Store::add(std::size_t count) {
    if (count > blockBytes / 4) {
        // A picture this large has a block of its own, rather than leaving much of one unused.
        return large_.emplace_back(std::make_unique_for_overwrite<uchar[]>(count)).get();
    }
    if (used_ + count > blockBytes) {
        blocks_.push_back(std::make_unique_for_overwrite<uchar[]>(blockBytes));
        used_ = 0;
    }
    uchar* at = blocks_.back().get() + used_;
    used_ += count;
    return at;
}

void XrayLaneSprites::Store::clear() {
    blocks_.clear();
    large_.clear();
    used_ = blockBytes;
}

void XrayLaneSprites::keep(Mask& m, const QImage& drawn, QPoint at) {
    const QRect kept = XrayCoverage::covered(drawn);
    m.bits = nullptr;
    m.spans = nullptr;
    m.wideSpans.clear();
    m.stored = 0;
    m.width = 0;
    m.height = 0;
    if (kept.isEmpty()) {
        return;
    }
    const auto width = static_cast<std::size_t>(kept.width());
    const auto height = static_cast<std::size_t>(kept.height());
    auto row = [&](std::size_t y) { return drawn.constScanLine(kept.y() + static_cast<int>(y)) + kept.x(); };
    // Each row's covered bytes alone (a slanted dash leaves most of its rectangle clear, a lane's ghost
    // nearly all of its), after the rows' spans: in bytes in the store, or for a mask wider than a byte can
    // tell in 16 bits beside, so that no frame searches its rows.
    std::vector<std::pair<int, int>> found(height);
    std::size_t covered = 0;
    for (std::size_t y = 0; y < height; ++y) {
        found[y] = XrayCoverage::coveredColumns(row(y), kept.width());
        covered += static_cast<std::size_t>(found[y].second - found[y].first);
    }
    const bool narrow = width <= 255;
    m.stored = (narrow ? 2 * height : 0) + covered;
    uchar* spans = store_.add(m.stored);
    uchar* bits = narrow ? spans + (2 * height) : spans;
    m.bits = bits;
    if (narrow) {
        m.spans = spans;
    } else {
        m.wideSpans.resize(2 * height);
        m.stored += m.wideSpans.size() * sizeof(quint16);
    }
    for (std::size_t y = 0; y < height; ++y) {
        const auto [from, to] = found[y];
        if (narrow) {
            spans[2 * y] = static_cast<uchar>(from);
            spans[(2 * y) + 1] = static_cast<uchar>(to);
        } else {
            m.wideSpans[2 * y] = static_cast<quint16>(from);
            m.wideSpans[(2 * y) + 1] = static_cast<quint16>(to);
        }
        std::memcpy(bits, row(y) + from, static_cast<std::size_t>(to - from));
        bits += to - from;
    }
    m.width = kept.width();
    m.height = kept.height();
    m.at = at + kept.topLeft();
}

XrayLaneSprites::Mask XrayLaneSprites::mask(const Lane& lane, double width, const std::array<double, 2>& dash,
                                            double start, const QTransform& transform, QSize bounds) {
    Mask m;
    m.made = true;
    const double from = std::max(0.0, start);
    const double to = std::min(lane.arc.back(), start + dash[0]);
    if (!(to > from)) {
        return m;
    }
    // The dash's own stretch of the lane: its ends and the lane's points between them.
    auto pointAt = [&](double at) {
        const auto it = std::lower_bound(lane.arc.begin(), lane.arc.end(), at);
        if (it == lane.arc.begin()) {
            return lane.points.front();
        }
        if (it == lane.arc.end()) {
            return lane.points.back();
        }
        const auto i = static_cast<std::size_t>(it - lane.arc.begin());
        const double span = lane.arc[i] - lane.arc[i - 1];
        const double t = span > 0 ? (at - lane.arc[i - 1]) / span : 0;
        return lane.points[i - 1] + t * (lane.points[i] - lane.points[i - 1]);
    };
    QPolygonF stretch;
    stretch << pointAt(from);
    for (std::size_t i = 0; i < lane.points.size(); ++i) {
        if (lane.arc[i] > from && lane.arc[i] < to) {
            stretch << lane.points[i];
        }
    }
    stretch << pointAt(to);
    // Room for the caps and joins (the lanes bend a few degrees a point: a mitre is hardly longer than half
    // the width), and for antialiasing.
    const double pad = width * pixelsPerUnit(transform) * 0.75 + 2;
    const QRect box = transform.map(stretch).boundingRect().adjusted(-pad, -pad, pad, pad).toAlignedRect() &
                      QRect(QPoint(0, 0), bounds);
    if (box.isEmpty()) {
        return m;
    }
    QImage drawn(box.size(), QImage::Format_Alpha8);
    drawn.fill(0);
    QPainter q(&drawn);
    q.setRenderHint(QPainter::Antialiasing, true);
    q.setTransform(transform * QTransform::fromTranslate(-box.x(), -box.y()));
    q.setBrush(Qt::NoBrush);
    // A pattern of this dash alone: its gap outlasts the lane.
    const double gap = lane.arc.back() + 2 * (dash[0] + dash[1]) + width;
    const double offset = start >= 0 ? dash[0] + gap - start : -start;
    q.setPen(XrayLanes::dashedPen(QBrush(Qt::white), width, {dash[0], gap}, offset));
    q.drawPath(lane.path);
    q.end();
    keep(m, drawn, box.topLeft());
    return m;
}

bool XrayLaneSprites::blendDashes(QImage& target, Lane& lane, Stroke stroke, double width,
                                  const std::array<double, 2>& dash, double phase,
                                  const QTransform& transform, const Colours& colours, QRect* drawn) {
    Dashes& set = lane.dashes[stroke];
    const double period = dash[0] + dash[1];
    if (set.steps <= 0 || lane.arc.empty()) {
        return true;
    }
    const double step = period / set.steps;
    const int n = static_cast<int>(std::lround(roundedPhase(phase, period, set.steps) / step));
    const double length = lane.arc.back();
    std::vector<const Mask*>& shown = shownScratch_;
    shown.clear();
    for (int k = 0;; ++k) {
        const int place = k * set.steps - n;
        const double start = place * step;
        if (start >= length) {
            break;
        }
        const int slot = place + set.steps; // from 1: a place is never a whole period before the lane
        const auto index = static_cast<std::size_t>(slot);
        if (start + dash[0] <= 0 || index >= set.masks.size()) {
            continue;
        }
        Mask& m = set.masks[index];
        if (!m.made) {
            m = mask(lane, width, dash, start, transform, target.size());
            if (colours.group >= 0) {
                m.inStrip = lane.shade.holds(m.view(), m.at);
                masksOffStrip_ += m.inStrip || m.isNull() ? 0 : 1;
            }
            bytes_ += m.stored;
            ++masksDrawn_;
            ++picturesMade_;
            if (bytes_ > byteLimit) {
                return false;
            }
        }
        if (!m.isNull()) {
            shown.push_back(&m);
            if (drawn != nullptr) {
                *drawn |= QRect(m.at, m.size());
            }
        }
    }
    // In the stroke's colours: from the lane's strip of its shading where the dash lies in it.
    auto blend = [&](const XrayCoverage::View& coverage, QPoint at, bool inStrip) {
        if (colours.group < 0) {
            XrayCoverage::blend(target, coverage, at, colours.image, colours.flat);
        } else if (inStrip) {
            XrayCoverage::blend(target, coverage, at, lane.shade.rows());
        } else {
            XrayCoverage::blend(target, coverage, at, &wholeShade(static_cast<std::size_t>(colours.group)),
                                0);
        }
    };
    // The frame's dashes are other pictures than the last frame's, and they and their colours have left the
    // cache by now: all of them are asked for before the first is blended, so that their loads overlap.
    for (const Mask* m : shown) {
        if (m->spans != nullptr) {
            XrayShadeStrip::prefetch(m->spans, m->stored); // the rows' spans, then their coverage
        }
        if (colours.group >= 0 && m->inStrip) {
            lane.shade.prefetch(m->at.y(), m->height);
        }
    }
    // Dashes of one stroke that cross (a lane's leg over its own spiral) are one shape to Qt: their
    // coverage adds up to full, and is blended once. Those are summed into one mask first.
    std::vector<const Mask*>& crossing = crossingScratch_;
    crossing.clear();
    QRect crossed;
    // Inline: asked for every pair of a stroke's dashes at every frame.
    auto apart = [](const Mask& a, const Mask& b) {
        return a.at.x() + a.width <= b.at.x() || b.at.x() + b.width <= a.at.x() ||
               a.at.y() + a.height <= b.at.y() || b.at.y() + b.height <= a.at.y();
    };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QRect a(shown[i]->at, shown[i]->size());
        const bool crosses = std::any_of(shown.begin(), shown.end(), [&](const Mask* other) {
            return other != shown[i] && !apart(*shown[i], *other);
        });
        if (crosses) {
            crossing.push_back(shown[i]);
            crossed |= a;
        } else {
            blend(shown[i]->view(), shown[i]->at, shown[i]->inStrip);
        }
    }
    if (!crossing.empty()) {
        // The sum's rows one after another, in buffers kept between frames: made for each frame, they cost
        // an allocation and the faults of new pages each time.
        const auto width = static_cast<std::size_t>(crossed.width());
        const auto height = static_cast<std::size_t>(crossed.height());
        std::vector<uchar>& sum = crossSum_;
        sum.assign(width * height, 0);
        // Each row's covered columns are known from the dashes' own: the sum is blended packed, its rows
        // not searched.
        std::vector<quint16>& spans = crossSpans_;
        spans.resize(2 * height);
        for (std::size_t y = 0; y < height; ++y) {
            spans[2 * y] = static_cast<quint16>(crossed.width());
            spans[(2 * y) + 1] = 0;
        }
        uchar* sumBits = sum.data();
        const auto sumStride = static_cast<qsizetype>(width);
        for (const Mask* c : crossing) {
            c->view().eachRow([&](int y, int from, int to, const uchar* cover) {
                if (to <= from) {
                    return;
                }
                const int r = c->at.y() - crossed.y() + y;
                const int x0 = c->at.x() - crossed.x() + from;
                uchar* row = sumBits + (r * sumStride) + x0;
                for (int x = 0; x < to - from; ++x) {
                    row[x] = static_cast<uchar>(std::min(255, row[x] + cover[x]));
                }
                auto& lo = spans[2 * static_cast<std::size_t>(r)];
                auto& hi = spans[(2 * static_cast<std::size_t>(r)) + 1];
                lo = std::min(lo, static_cast<quint16>(x0));
                hi = std::max(hi, static_cast<quint16>(x0 + (to - from)));
            });
        }
        std::vector<uchar>& packed = crossPacked_;
        packed.clear();
        for (std::size_t y = 0; y < height; ++y) {
            if (spans[2 * y] >= spans[(2 * y) + 1]) {
                spans[2 * y] = spans[(2 * y) + 1] = static_cast<quint16>(crossed.width()); // a clear row
                continue;
            }
            const uchar* row = sumBits + (y * width);
            packed.insert(packed.end(), row + spans[2 * y], row + spans[(2 * y) + 1]);
        }
        // Each row of the sum lies within the columns its dashes cover there, so within their strip.
        blend(XrayCoverage::View{packed.data(), crossed.width(), crossed.height(), 0, nullptr, spans.data()},
              crossed.topLeft(),
              std::all_of(crossing.begin(), crossing.end(), [](const Mask* c) { return c->inStrip; }));
    }
    return true;
}

double XrayLaneSprites::glowWidth(std::size_t position, bool light) {
    const XrayLaneStyle& s = XrayLanes::style(position);
    return light ? s.mainW * 2.2 : s.glowW;
}

XrayLaneSprites::Glow XrayLaneSprites::glowFromCoverage(QImage& out, const std::vector<XrayLaneGroup>& groups,
                                                        const QTransform& transform, bool light, double sigma,
                                                        QRect& painted) {
    // Each seat's glow dashes as coverage, blended as the tinted dashes would be: the shading is opaque, so
    // the tinted layer is the shading times this coverage.
    glowCover_.resize(groups.size());
    glowCovered_.resize(groups.size());
    std::vector<QRect>& drawn = glowCovered_;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        QImage& cover = glowCover_[g];
        if (cover.size() != out.size()) {
            cover = QImage(out.size(), QImage::Format_Alpha8);
            cover.fill(0);
        } else {
            // Only what the last frame's dashes covered is not clear.
            const QRect last = drawn[g] & cover.rect();
            uchar* bits = last.isEmpty() ? nullptr : cover.bits();
            for (int y = last.top(); y <= last.bottom() && bits != nullptr; ++y) {
                std::memset(bits + (y * cover.bytesPerLine()) + last.left(), 0,
                            static_cast<std::size_t>(last.width()));
            }
        }
        drawn[g] = QRect();
        Group& group = groups_[g];
        for (std::size_t j = 0; j < group.lanes.size(); ++j) {
            if (!blendDashes(cover, group.lanes[j], glow, glowWidth(j, light), XrayLanes::style(j).dash,
                             XrayLanes::dashPhase(j, groups[g].phase), transform, Colours{}, &drawn[g])) {
                return Glow::overLimit;
            }
        }
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t h = g + 1; h < groups.size(); ++h) {
            const QRect both = drawn[g] & drawn[h];
            for (int y = both.top(); y <= both.bottom() && !both.isEmpty(); ++y) {
                const uchar* a = glowCover_[g].constScanLine(y);
                const uchar* b = glowCover_[h].constScanLine(y);
                int x = both.left();
                // Eight pixels at a time where either seat is clear in all of them (nearly everywhere).
                for (quint64 wa = 0, wb = 0; x + 8 <= both.right() + 1; x += 8) {
                    std::memcpy(&wa, a + x, sizeof wa);
                    std::memcpy(&wb, b + x, sizeof wb);
                    if (wa == 0 || wb == 0) {
                        continue;
                    }
                    for (int i = x; i < x + 8; ++i) {
                        if (a[i] != 0 && b[i] != 0) {
                            return Glow::mixed;
                        }
                    }
                }
                for (; x <= both.right(); ++x) {
                    if (a[x] != 0 && b[x] != 0) {
                        return Glow::mixed;
                    }
                }
            }
        }
    }
    // The blur spreads a pixel this far at most; outside the layer counts as clear, as it does for the
    // whole layer, so blurring each seat's stretch alone gives the same sums.
    int spread = 0;
    for (const int box : Blur::boxWidths(sigma)) {
        spread += box / 2;
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (drawn[g].isEmpty()) {
            continue;
        }
        const QRect r = drawn[g].adjusted(-spread, -spread, spread, spread) & out.rect();
        painted |= r;
        const auto w = static_cast<std::size_t>(r.width());
        const QImage& cover = glowCover_[g];
        const QImage& shade = groups_[g].glowShade;
        // The shading (as large as the layer, a seat's own) has left the cache since the last frame, and
        // its rows are too short for the processor to run ahead along them: they are asked for in turn.
        const uchar* shadeBits = shade.constBits();
        auto askForRow = [&](int y) {
            if (y < r.height()) {
                XrayShadeStrip::prefetch(shadeBits + ((r.y() + y) * shade.bytesPerLine()) + (r.x() * 4),
                                         w * sizeof(QRgb));
            }
        };
        for (int y = 0; y < glowShadeRowsAhead; ++y) {
            askForRow(y);
        }
        // Where two seats' blurred glows meet they add up, as they do in one blurred layer.
        if (Blur::blurCoverage(cover.constScanLine(r.y()) + r.x(), cover.bytesPerLine(), r.width(),
                               r.height(), sigma, glowBlurBytes_)) {
            uchar* outBits = out.bits();
            for (int y = 0; y < r.height(); ++y) {
                askForRow(y + glowShadeRowsAhead);
                const uchar* c = glowBlurBytes_.data() + (w * static_cast<std::size_t>(y));
                const auto* s =
                    reinterpret_cast<const QRgb*>(shadeBits + ((r.y() + y) * shade.bytesPerLine())) + r.x();
                auto* o = reinterpret_cast<QRgb*>(outBits + ((r.y() + y) * out.bytesPerLine())) + r.x();
                XrayCoverage::addTinted(o, s, c, r.width());
            }
            continue;
        }
        // A blur so wide that its whole sums could pass 32 bits: in floats.
        glowBlur_.resize(w * static_cast<std::size_t>(r.height()));
        for (int y = 0; y < r.height(); ++y) {
            const uchar* c = cover.constScanLine(r.y() + y) + r.x();
            std::copy(c, c + w,
                      glowBlur_.begin() + static_cast<std::ptrdiff_t>(w * static_cast<std::size_t>(y)));
        }
        Blur::blur(glowBlur_, r.width(), r.height(), 1, sigma);
        for (int y = 0; y < r.height(); ++y) {
            const float* f = glowBlur_.data() + w * static_cast<std::size_t>(y);
            const auto* s = reinterpret_cast<const QRgb*>(shade.constScanLine(r.y() + y)) + r.x();
            auto* o = reinterpret_cast<QRgb*>(out.scanLine(r.y() + y)) + r.x();
            XrayCoverage::addTinted(o, s, f, r.width());
        }
    }
    return Glow::drawn;
}

bool XrayLaneSprites::draw(QPainter& painter, const std::vector<XrayLaneGroup>& groups,
                           const std::vector<XrayFade>& fades, const XrayInk& ink, bool ontoClear,
                           StalePixels* stale, quint64 lanesKey) {
    if (painter.combinedTransform().type() > QTransform::TxScale) {
        return false;
    }
    // Lanes the pictures were built for were found to be one path each then.
    const bool same = (lanesKey != 0 && lanesKey == lanesKey_) || sameLanes(groups);
    if (!same) {
        for (const auto& group : groups) {
            if (!std::all_of(group.lanes.begin(), group.lanes.end(), isOnePath)) {
                return false;
            }
        }
    }
    // The same layers as XrayLanes::draw, so the pictures land on the same pixels.
    const QRectF bounds = same ? lanesBounds_ : XrayLanes::layerBounds(groups);
    if (bounds.isEmpty()) {
        return true; // nothing to draw
    }
    const bool light = ink.isLight;
    GlowLayer layer(painter, bounds, 0, GlowLayer::stillBlurPerSample, &layerKeep_, ontoClear);
    QPainter& p = layer.painter();
    // Only a layer in the image's own pixels lets the glow be written there whole.
    StalePixels none;
    StalePixels& toClear = stale != nullptr ? *stale : none;
    if (!layer.inTarget()) {
        toClear.clearBut();
    }
    // Nothing is painted in the lanes' layer before the glow: it is written there, not blended.
    GlowLayer glowLayer(p, bounds, light ? 5 : 9, XrayLanes::glowBlurPerSample(light), &glowKeep_, true,
                        &glowPainted_);
    // Until this frame's glow is known, all of the kept layer may be painted.
    glowPainted_ = glowLayer.image().rect();
    const Canvas canvas{p.combinedTransform(), layer.image().size(), glowLayer.painter().combinedTransform(),
                        glowLayer.image().size()};
    if (!same || !fits(canvas, ink)) {
        ++picturesMade_;
        rebuild(canvas, groups, ink);
        lanesBounds_ = bounds;
        lanesKey_ = lanesKey;
        glowPainted_ = glowLayer.image().rect();
    } else if (overLimit_) {
        return false; // the two layers are still clear: they compose to nothing
    }
    auto giveUp = [&] {
        // Nothing of a half-drawn frame reaches the painter; the pictures go until the canvas changes.
        glowLayer.image().fill(Qt::transparent);
        layer.image().fill(Qt::transparent);
        groups_.clear();
        store_.clear();
        fadesOf_.clear();
        fades_.clear();
        fadeBytes_ = 0;
        bytes_ = 0;
        overLimit_ = true;
        return false;
    };

    // Qt draws a line of a device pixel or less with its thin-line stroker, whose dashes depend on where the
    // line enters the device, so a picture of one dash would not match: such strokes are drawn straight
    // (they are cheap), at the rounded phase.
    auto isThin = [](double width, const QTransform& t) { return width * pixelsPerUnit(t) <= 1; };
    auto straight = [](QPainter& painter, const Lane& lane, Stroke stroke, double width,
                       const std::array<double, 2>& dash, double phase, const QBrush& brush) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(XrayLanes::dashedPen(
            brush, width, dash, roundedPhase(phase, dash[0] + dash[1], lane.dashes[stroke].steps)));
        painter.drawPath(lane.original);
    };
    const double glowOpacity = light ? 0.1 : 0.34;
    bool thinGlow = false;
    for (const Group& group : groups_) {
        for (std::size_t j = 0; j < group.lanes.size(); ++j) {
            thinGlow = thinGlow || isThin(glowWidth(j, light), canvas.glow);
        }
    }
    QRect glowPainted;
    const Glow glowMade = thinGlow || !(glowLayer.blurSigma() > 0)
                              ? Glow::mixed
                              : glowFromCoverage(glowLayer.image(), groups, canvas.glow, light,
                                                 glowLayer.blurSigma(), glowPainted);
    if (glowMade == Glow::overLimit) {
        return giveUp();
    }
    glowFromCoverage_ = glowMade == Glow::drawn;
    if (glowMade == Glow::drawn) {
        glowPainted_ = glowPainted;
        // The glow's layer covers the lanes': written there whole, the image needs no clear of its own there.
        const QRect whole = toClear.pending() ? glowLayer.writtenOntoClear() : QRect();
        toClear.clearBut(whole.translated(layer.pixelOrigin()));
        glowLayer.composite(glowOpacity, glowPainted, !whole.isEmpty());
    } else {
        toClear.clearBut();
        // The tinted dashes blurred as one layer, as the straight drawing does.
        for (std::size_t g = 0; g < groups.size(); ++g) {
            Group& group = groups_[g];
            const QBrush shading(groups[g].shading.gradient());
            for (std::size_t j = 0; j < group.lanes.size(); ++j) {
                const auto& s = XrayLanes::style(j);
                const double width = glowWidth(j, light);
                const double d = XrayLanes::dashPhase(j, groups[g].phase);
                if (isThin(width, canvas.glow)) {
                    straight(glowLayer.painter(), group.lanes[j], glow, width, s.dash, d, shading);
                } else if (!blendDashes(glowLayer.image(), group.lanes[j], glow, width, s.dash, d,
                                        canvas.glow, Colours{&group.glowShade})) {
                    return giveUp();
                }
            }
        }
        glowLayer.finish(glowOpacity);
    }

    QImage& target = layer.image();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        Group& group = groups_[g];
        const double phase = groups[g].phase;
        for (std::size_t j = 0; j < group.lanes.size(); ++j) {
            Lane& lane = group.lanes[j];
            const auto& s = XrayLanes::style(j);
            const double d = XrayLanes::dashPhase(j, phase);
            if (!light) {
                if (!lane.ghost.made) {
                    lane.ghost.made = true;
                    ++picturesMade_;
                    const double pad = s.ghostW * pixelsPerUnit(canvas.layer) + 3;
                    const QRect box =
                        canvas.layer.map(QPolygonF(QList<QPointF>(lane.points.begin(), lane.points.end())))
                            .boundingRect()
                            .adjusted(-pad, -pad, pad, pad)
                            .toAlignedRect() &
                        QRect(QPoint(0, 0), canvas.layerSize);
                    if (!box.isEmpty()) {
                        QImage drawn(box.size(), QImage::Format_Alpha8);
                        drawn.fill(0);
                        QPainter q(&drawn);
                        q.setRenderHint(QPainter::Antialiasing, true);
                        q.setTransform(canvas.layer * QTransform::fromTranslate(-box.x(), -box.y()));
                        q.setBrush(Qt::NoBrush);
                        q.setPen(ghostPen(QBrush(Qt::white), s.ghostW));
                        q.drawPath(lane.original);
                        q.end();
                        keep(lane.ghost, drawn, box.topLeft());
                    }
                    bytes_ += lane.ghost.stored;
                }
                XrayCoverage::blend(target, lane.ghost.view(), lane.ghost.at, nullptr, ghostInk_);
            }
            const QBrush shading(groups[g].shading.gradient());
            // One stroke of the lane: straight when thin, else from its pictures; false past the limit.
            auto strokeOf = [&](Stroke k, double width, const std::array<double, 2>& dash, double at,
                                const Colours& colours, const QBrush& brush) {
                if (isThin(width, canvas.layer)) {
                    straight(p, lane, k, width, dash, at, brush);
                    return true;
                }
                return blendDashes(target, lane, k, width, dash, at, canvas.layer, colours);
            };
            const QBrush coreBrush(XrayInk::at(ink.air, light ? 0.18 : 0.7));
            const QBrush fineBrush(XrayInk::at(ink.air, 0.4));
            if (!strokeOf(main, s.mainW, s.dash, d, Colours{nullptr, static_cast<int>(g)}, shading) ||
                !strokeOf(core, s.coreW, s.coreDash, d, Colours{nullptr, -1, coreInk_}, coreBrush) ||
                (!light && !strokeOf(fine, 1.4, s.fineDash, XrayLanes::finePhase(j, phase),
                                     Colours{nullptr, -1, fineInk_}, fineBrush))) {
                return giveUp();
            }
        }
    }

    // The fades from their stored shares, as their fills under destination-out would erase.
    if (fades != fadesOf_) {
        ++picturesMade_;
        fadesOf_ = fades;
        fades_.clear();
        fadeBytes_ = 0;
        for (const XrayFade& fade : fades) {
            StoredFade& f = fades_.emplace_back(storeFade(fade, canvas.layer, canvas.layerSize));
            fadeBytes_ += static_cast<std::size_t>(f.keep.sizeInBytes());
        }
    }
    for (const StoredFade& f : fades_) {
        erase(target, f);
    }
    layer.finish(1);
    return true;
}

} // namespace norlo
