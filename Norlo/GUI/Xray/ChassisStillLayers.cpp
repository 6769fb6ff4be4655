#include "Norlo/GUI/Xray/ChassisStillLayers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>

#include <QPainter>

#include "Norlo/GUI/Kit/ChangedPixels.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/SparseImage.h"
#include "Norlo/GUI/Xray/ChassisAir.h"
#include "Norlo/GUI/Xray/ChassisRenderer.h"
#include "Norlo/GUI/Xray/XrayBands.h"
#include "Norlo/GUI/Xray/XrayFan.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// The labels' layer is composed over the parts of bands this high that hold anything.
constexpr int inkBandRows = 16;
// Device pixels around a text's box that its glyphs' antialiasing may reach.
constexpr int textMargin = 3;

} // namespace

QRect ChassisStillLayers::heatedArea(ChassisStillLayers& s, const ChassisStillInputs& in, QSize pixels) {
    const ChassisLayout& l = in.layout;
    const XrayTelemetry& t = in.telemetry;
    std::vector<double> highlights;
    for (int i = 0; i < static_cast<int>(l.seats.size()); ++i) {
        highlights.push_back(ChassisXrayRules::housingHighlight(i, in.focused, in.hovered));
    }
    ChassisHeatedAreaKey key{
        pixels, in.dpr, in.zoom, in.anchor, l.seats.size(), t.ink, std::move(highlights)};
    if (key == s.heatedFor) {
        return s.heated;
    }
    const auto prepare = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipRect(QRectF(QPointF(0, 0), QSizeF(in.size)));
        applyChassisZoom(p, in.size, l.width, in.zoom, in.anchor);
    };
    const auto drawn = [&](const std::function<void(QPainter&)>& draw) {
        QImage image = clearPicture(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(in.dpr);
        drawOnPooledThread(image, QFont(), [&](QPainter& p) {
            prepare(p);
            draw(p);
        });
        return image;
    };
    const auto width = static_cast<std::size_t>(pixels.width());
    const auto index = [&](int x, int y) { return (static_cast<std::size_t>(y) * width) + x; };
    // The parts keep their shapes at any heat, and only their colours and glows' opacities follow it: what
    // they paint at the coolest, a middling and the hottest reading is all they can paint.
    QRect area;
    std::vector<std::uint8_t> parts(width * static_cast<std::size_t>(pixels.height()), 0);
    for (const double celsius : {heatedAreaCool, heatedAreaWarm, heatedAreaHot}) {
        XrayTelemetry at = t;
        at.soc = celsius;
        at.watts = XrayTelemetry::estimatedWatts(celsius);
        at.glows = nullptr;
        const QImage image = drawn([&](QPainter& p) { in.renderer->drawFurniture(p, l, at); });
        for (const QRect& row : paintedBands(image, 1, image.width())) {
            area |= row;
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row.top()));
            for (int x = row.left(); x <= row.right(); ++x) {
                parts[index(x, row.top())] |= qAlpha(line[x]) != 0 ? 1 : 0;
            }
        }
    }
    s.heated = area.isEmpty()
                   ? QRect()
                   : area.adjusted(-heatedAreaMargin, -heatedAreaMargin, heatedAreaMargin, heatedAreaMargin) &
                         QRect(QPoint(0, 0), pixels);
    s.heatedFor = key;
    s.housingRows.clear();
    s.housingClip = QRect();
    if (s.heated.isEmpty() || l.seats.empty()) {
        return s.heated;
    }
    // Where the housings paint apart from the parts (the margin between them kept), the parts' drawing
    // leaves the back layer's pixels as they are at any heat: kept there, the housings need no drawing.
    const QImage housings = drawn([&](QPainter& p) {
        for (int i : l.seatsBackToFront()) {
            XrayFan::housing(p, l.seats[static_cast<std::size_t>(i)],
                             key.highlights[static_cast<std::size_t>(i)], t.palette());
        }
    });
    const QRect& a = s.heated;
    const auto nearParts = [&](int x, int y) {
        for (int v = std::max(0, y - heatedAreaMargin);
             v <= std::min(pixels.height() - 1, y + heatedAreaMargin); ++v) {
            for (int u = std::max(0, x - heatedAreaMargin);
                 u <= std::min(pixels.width() - 1, x + heatedAreaMargin); ++u) {
                if (parts[index(u, v)] != 0) {
                    return true;
                }
            }
        }
        return false;
    };
    // Where the housings come near the parts they are drawn over them again, within that box alone; the
    // rest of their pixels are kept.
    QRect near;
    for (int y = a.top(); y <= a.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(housings.constScanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) {
            if (qAlpha(line[x]) != 0 && nearParts(x, y)) {
                near |= QRect(x, y, 1, 1);
            }
        }
    }
    s.housingClip =
        near.isEmpty()
            ? QRect()
            : near.adjusted(-heatedAreaMargin, -heatedAreaMargin, heatedAreaMargin, heatedAreaMargin) & a;
    std::vector<QRect> rows;
    for (int y = a.top(); y <= a.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(housings.constScanLine(y));
        int start = -1;
        for (int x = a.left(); x <= a.right() + 1; ++x) {
            const bool kept = x <= a.right() && qAlpha(line[x]) != 0 && !s.housingClip.contains(x, y);
            if (kept && start < 0) {
                start = x;
            } else if (!kept && start >= 0) {
                rows.emplace_back(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    s.housingRows = std::move(rows);
    return s.heated;
}

QRect ChassisStillLayers::changedTextRows(const ChassisStillLayers& s, const XrayRecording& next,
                                          QSize pixels, double dpr) {
    const XrayRecording& last = s.frontRecording;
    if (next.commands() != last.commands() || next.texts().size() != last.texts().size()) {
        return {};
    }
    QRectF changed;
    for (std::size_t i = 0; i < next.texts().size(); ++i) {
        if (next.texts()[i].request != last.texts()[i].request) {
            changed |= last.texts()[i].bounds() | next.texts()[i].bounds();
        }
    }
    if (changed.isEmpty()) {
        return {};
    }
    const QRect area =
        QRectF(changed.x() * dpr, changed.y() * dpr, changed.width() * dpr, changed.height() * dpr)
            .toAlignedRect()
            .adjusted(-textMargin, -textMargin, textMargin, textMargin) &
        QRect(QPoint(0, 0), pixels);
    if (area.isEmpty()) {
        return {};
    }
    // Whole bands of the labels' layer, as its parts are cut.
    const int top = area.top() / inkBandRows * inkBandRows;
    const int bottom = std::min(pixels.height(), (area.bottom() / inkBandRows + 1) * inkBandRows) - 1;
    return {area.left(), top, area.width(), bottom - top + 1};
}

void ChassisStillLayers::takeBackPatch(ChassisStillLayers& s) {
    const QRect r = s.backPatch;
    if (r.isEmpty()) {
        return;
    }
    const QImage& from = *s.scratch;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::memcpy(s.back.scanLine(y) + (static_cast<std::ptrdiff_t>(r.left()) * 4),
                    from.constScanLine(y) + (static_cast<std::ptrdiff_t>(r.left()) * 4),
                    static_cast<std::size_t>(r.width()) * 4);
    }
    s.backPatch = QRect();
}

QRect ChassisStillLayers::draw(ChassisStillLayers& s, const ChassisStillInputs& in, QRect& backMoved) {
    const double dpr = in.dpr;
    const QSize pixels(std::max(1, saturatingInt(in.size.width() * dpr, Rounding::up)),
                       std::max(1, saturatingInt(in.size.height() * dpr, Rounding::up)));
    const ChassisLayout& l = in.layout;
    const ChassisRenderer& renderer = *in.renderer;
    XrayTelemetry t = in.telemetry;
    t.glows = s.glows.get();
    const XrayInk& ink = t.palette();
    if (ChassisXrayRules::stillKey(t, ChassisXrayRules::heatTemperatureStep) != s.backKey) {
        s.backDirty = true;
    }
    if (ChassisXrayRules::stillKey(t) != s.frontKey) {
        s.frontDirty = true;
    }
    QRect changed; // device pixels
    auto prepare = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setClipRect(QRectF(QPointF(0, 0), QSizeF(in.size)));
        applyChassisZoom(p, in.size, l.width, in.zoom, in.anchor);
    };
    // What a drawing paints, as its recorded commands: a layer whose recording is what it was paints the
    // same pixels, and is not drawn again (a new step of the temperature that changes no printed figure,
    // a case that does not follow the heat).
    auto record = [&](XrayRecording& picture, const std::function<void(QPainter&)>& draw) {
        QPainter p(&picture);
        prepare(p);
        draw(p);
    };
    auto recorded = [&](const std::function<void(QPainter&)>& draw) {
        XrayRecording picture;
        record(picture, draw);
        return picture.bytes();
    };
    // A layer is drawn into a new picture (over a copy of `base`, if given) on one pooled thread: Qt would
    // split its large fills over the pool from the main thread. Its pages are its own, so that what the
    // pooled threads drew goes back to the system with the picture.
    auto draw = [&](const std::function<void(QPainter&)>& paint, const QImage* base) {
        QImage next =
            base != nullptr ? pictureCopy(*base) : clearPicture(pixels, QImage::Format_ARGB32_Premultiplied);
        next.setDevicePixelRatio(dpr);
        drawOnPooledThread(next, QFont(), [&](QPainter& p) {
            prepare(p);
            paint(p);
        });
        return next;
    };
    const bool resized = s.back.size() != pixels || s.back.devicePixelRatio() != dpr;
    if (s.backDirty || resized) {
        // The case and what lies in it apart: the case mostly stays as it is while the parts follow the heat.
        const auto chassis = [&](QPainter& p) { renderer.drawChassis(p, l, t); };
        // A new reading alone leaves a case that does not follow the heat as it is, unrecorded.
        ChassisXrayRules::StillKey caseKey =
            ChassisXrayRules::stillKey(t, ChassisXrayRules::heatTemperatureStep);
        if (!renderer.caseFollowsHeat()) {
            caseKey.temperatureStep = 0;
        }
        bool caseDrawn = false;
        if (resized || s.chassis.size() != pixels || s.caseDirty || caseKey != s.caseKey) {
            QByteArray casePlan = recorded(chassis);
            ++s.redraws.caseChecks;
            if (resized || s.chassis.size() != pixels || casePlan != s.casePlan) {
                s.chassis = draw(chassis, nullptr);
                s.casePlan = std::move(casePlan);
                ++s.redraws.chassis;
                caseDrawn = true;
            }
            s.caseKey = caseKey;
            s.caseDirty = false;
        }
        const auto drawHousings = [&](QPainter& p) {
            for (int i : l.seatsBackToFront()) {
                XrayFan::housing(p, l.seats[static_cast<std::size_t>(i)],
                                 ChassisXrayRules::housingHighlight(i, in.focused, in.hovered), ink);
            }
        };
        const auto furniture = [&](QPainter& p) {
            renderer.drawFurniture(p, l, t);
            drawHousings(p);
        };
        ChassisXrayRules::StillKey key = ChassisXrayRules::stillKey(t, ChassisXrayRules::heatTemperatureStep);
        ChassisXrayRules::StillKey lastKey = s.backKey;
        lastKey.temperatureStep = key.temperatureStep;
        // A new reading alone changes the parts that follow the heat and nothing else: they are drawn again
        // over the case within the area they can paint, in place, and compared there alone.
        const QRect area = !resized && !caseDrawn && !s.backWhole && lastKey == key && s.back.size() == pixels
                               ? heatedArea(s, in, pixels)
                               : QRect();
        if (!area.isEmpty()) {
            // Drawn over the case on a picture of the layer's size kept for this, and compared with the
            // back layer there: the back layer is copied into only where the parts' pixels changed (by the
            // caller, so a drawing on the pool copies no whole layer the view still shows).
            QImage& scratch = *s.scratch;
            if (scratch.size() != pixels) {
                // Only the heated area's rows are ever drawn on: the rest of the picture takes no memory.
                scratch = clearPicture(pixels, QImage::Format_ARGB32_Premultiplied);
            }
            scratch.setDevicePixelRatio(dpr);
            for (int y = area.top(); y <= area.bottom(); ++y) {
                std::memcpy(scratch.scanLine(y) + (static_cast<std::ptrdiff_t>(area.left()) * 4),
                            s.chassis.constScanLine(y) + (static_cast<std::ptrdiff_t>(area.left()) * 4),
                            static_cast<std::size_t>(area.width()) * 4);
            }
            drawOnPooledThread(scratch, QFont(), [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setRenderHint(QPainter::TextAntialiasing, true);
                p.setClipRect(
                    QRectF(area.x() / dpr, area.y() / dpr, area.width() / dpr, area.height() / dpr));
                applyChassisZoom(p, in.size, l.width, in.zoom, in.anchor);
                renderer.drawFurniture(p, l, t);
            });
            if (!s.housingClip.isEmpty()) {
                const QRect& c = s.housingClip;
                const bool glowing = std::any_of(s.heatedFor.highlights.begin(), s.heatedFor.highlights.end(),
                                                 [](double highlight) { return highlight > 0; });
                // Drawn on a picture of the box's size over the scratch's pixels: Qt's rasterizer walks a
                // shape's outline over the whole device whatever the clip, and the housings' outlines are
                // most of their cost. A glow is blurred from what its picture holds, so a glowing housing is
                // drawn on the whole layer under a clip.
                QImage near =
                    glowing ? QImage()
                            : QImage(scratch.scanLine(c.top()) + (static_cast<std::ptrdiff_t>(c.left()) * 4),
                                     c.width(), c.height(), scratch.bytesPerLine(), scratch.format());
                near.setDevicePixelRatio(dpr);
                drawOnPooledThread(glowing ? scratch : near, QFont(), [&](QPainter& p) {
                    p.setRenderHint(QPainter::Antialiasing, true);
                    if (glowing) {
                        p.setClipRect(QRectF(c.x() / dpr, c.y() / dpr, c.width() / dpr, c.height() / dpr));
                    } else {
                        p.translate(-c.x() / dpr, -c.y() / dpr);
                    }
                    applyChassisZoom(p, in.size, l.width, in.zoom, in.anchor);
                    drawHousings(p);
                });
            }
            // The housings as the back layer shows them, where the parts paint nowhere near them.
            for (const QRect& row : s.housingRows) {
                std::memcpy(scratch.scanLine(row.top()) + (static_cast<std::ptrdiff_t>(row.left()) * 4),
                            s.back.constScanLine(row.top()) + (static_cast<std::ptrdiff_t>(row.left()) * 4),
                            static_cast<std::size_t>(row.width()) * 4);
            }
            // The area as shown and as drawn now, read in place.
            const auto within = [&](const QImage& image) {
                return QImage(image.constBits() +
                                  (static_cast<std::ptrdiff_t>(area.top()) * image.bytesPerLine()) +
                                  (static_cast<std::ptrdiff_t>(area.left()) * 4),
                              area.width(), area.height(), image.bytesPerLine(), image.format());
            };
            const QImage after = within(scratch);
            const QRect inPatch = changedPixels(within(s.back), after);
            const QRect moved = inPatch.translated(area.topLeft());
            s.backPatch = moved;
            changed |= moved;
            backMoved |= coveringPoints(moved, dpr);
            ++s.redraws.heatedOnly;
        } else {
            QImage next = draw(furniture, &s.chassis);
            const QRect moved = changedPixels(s.back, next);
            changed |= moved;
            backMoved |= coveringPoints(moved, dpr);
            s.back = std::move(next);
            s.backWhole = false;
        }
        s.backKey = key;
        s.backDirty = false;
        ++s.redraws.back;
    }
    const bool frontResized = s.frontSize != pixels || s.frontScale != dpr;
    if (s.frontDirty || frontResized) {
        const auto labels = [&](QPainter& p) {
            renderer.drawLabels(p, l, t);
            ChassisXrayRules::drawHubCaps(p, l, ink);
        };
        XrayRecording recording;
        record(recording, labels);
        QByteArray plan = recording.bytes();
        if (frontResized || plan != s.frontPlan) {
            // Where a part is not found again as it was, in the same place, the labels changed.
            auto unmatched = [](const std::vector<ChassisStillPiece>& from,
                                const std::vector<ChassisStillPiece>& in) {
                QRect rect;
                for (const ChassisStillPiece& piece : from) {
                    const bool kept = std::any_of(in.begin(), in.end(), [&](const ChassisStillPiece& other) {
                        return other.rect == piece.rect && other.image == piece.image;
                    });
                    if (!kept) {
                        rect |= piece.rect;
                    }
                }
                return rect;
            };
            // New figures alone are drawn again within the rows of bands where they print, over the parts
            // that were there; everything else as a whole.
            const QRect rows =
                frontResized || s.frontWhole ? QRect() : changedTextRows(s, recording, pixels, dpr);
            std::vector<ChassisStillPiece> pieces;
            if (!rows.isEmpty()) {
                QImage band(pixels.width(), rows.height(), QImage::Format_ARGB32_Premultiplied);
                band.setDevicePixelRatio(dpr);
                band.fill(Qt::transparent);
                std::vector<ChassisStillPiece> before;
                for (ChassisStillPiece& piece : s.front) {
                    if (piece.rect.top() >= rows.top() && piece.rect.bottom() <= rows.bottom()) {
                        const QRect at = piece.rect.translated(0, -rows.top());
                        for (int y = 0; y < at.height(); ++y) {
                            std::memcpy(
                                band.scanLine(at.top() + y) + (static_cast<std::ptrdiff_t>(at.left()) * 4),
                                piece.image.constScanLine(y), static_cast<std::size_t>(at.width()) * 4);
                        }
                        before.push_back(std::move(piece));
                    } else {
                        pieces.push_back(std::move(piece));
                    }
                }
                for (int y = 0; y < rows.height(); ++y) {
                    std::memset(band.scanLine(y) + (static_cast<std::ptrdiff_t>(rows.left()) * 4), 0,
                                static_cast<std::size_t>(rows.width()) * 4);
                }
                drawOnPooledThread(band, QFont(), [&](QPainter& p) {
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setRenderHint(QPainter::TextAntialiasing, true);
                    p.translate(0, -rows.top() / dpr);
                    p.setClipRect(
                        QRectF(rows.x() / dpr, rows.y() / dpr, rows.width() / dpr, rows.height() / dpr));
                    applyChassisZoom(p, in.size, l.width, in.zoom, in.anchor);
                    labels(p);
                });
                std::vector<ChassisStillPiece> after;
                for (const QRect& r : paintedBands(band, inkBandRows)) {
                    after.push_back({r.translated(0, rows.top()), band.copy(r)});
                }
                changed |= unmatched(after, before) | unmatched(before, after);
                std::move(after.begin(), after.end(), std::back_inserter(pieces));
                ++s.redraws.figuresOnly;
            } else {
                // Only the parts that hold anything are kept: a few labels, not a view of clear pixels.
                const QImage whole = draw(labels, nullptr);
                for (const QRect& r : paintedBands(whole, inkBandRows)) {
                    pieces.push_back({r, whole.copy(r)});
                }
                changed |= frontResized ? QRect(QPoint(0, 0), pixels)
                                        : unmatched(pieces, s.front) | unmatched(s.front, pieces);
                s.frontWhole = false;
            }
            s.front = std::move(pieces);
            s.frontSize = pixels;
            s.frontScale = dpr;
            s.frontPlan = std::move(plan);
            s.frontRecording = std::move(recording);
            ++s.redraws.front;
        }
        s.frontKey = ChassisXrayRules::stillKey(t);
        s.frontDirty = false;
    }
    return coveringPoints(changed, dpr);
}

} // namespace norlo
