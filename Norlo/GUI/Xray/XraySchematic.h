#pragma once
// The drawing of one chassis family as the overview card frames it, and the factory that picks it.

#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include "NorloCore/ChassisFamily.h"

class QPainter;

namespace norlo {

class AppSettings;
class SheetModel;
class XrayFanTarget;

// Pieces copied from one still picture: all an overlay paints at rest. `picture` holds the widget's whole
// rect in device pixels; `rects` are the pieces in the widget's points.
struct XrayStillPieces {
    QImage picture;
    std::vector<QRect> rects;

    bool operator==(const XrayStillPieces& other) const {
        return picture.cacheKey() == other.picture.cacheKey() && rects == other.rects;
    }
};

// Copies the pieces' parts within `area` (the widget's points) onto `painter`, placed as the widget's own.
void drawStillPieces(QPainter& painter, const XrayStillPieces& pieces, QRect area);

// A child widget lying over a drawing that can paint its part straight onto the drawing's own painter:
// a frame the drawing composes itself 20 times a second then takes it without QWidget::render's set-up
// (a painter, a paint event and the redirection for each child each time).
class XrayOverlay {
public:
    // Paints what the widget's paint event paints over `area` (its own coordinates) onto `painter`, which
    // is placed as the widget's own would be.
    virtual void paintOver(QPainter& painter, QRect area) = 0;
    // What it paints, when that is only pieces of a still picture: the pieces can then be drawn off the
    // main thread (the picture is never painted into once handed out). A null picture: it paints more.
    virtual XrayStillPieces stillPieces() { return {}; }

protected:
    ~XrayOverlay() = default;
};

class XraySchematic : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The colour scheme the drawing takes its ink from.
    virtual void setLightScheme(bool light) = 0;

    // The fan under inspection, and the way back out; a drawing without inspection has none.
    virtual std::optional<int> focusedFan() const { return std::nullopt; }
    virtual void endInspection() {}
    // The target over a seat, or nullptr for an index without a seat.
    virtual XrayFanTarget* target(int /*seat*/) const { return nullptr; }

    // What the frame paints beneath the drawing: `card` everywhere, `chassis` over `area` (in the drawing's
    // coordinates). A drawing that paints it itself is opaque, so that its many repaints reach neither the
    // frame nor the widgets behind it.
    struct Underlay {
        QColor card;
        QColor chassis;
        QRectF area;
        bool operator==(const Underlay&) const = default;
    };
    virtual void setUnderlay(const Underlay& /*underlay*/) {}

protected:
    // Escape leaves an inspection, and the keyboard is back on the fan it came from.
    void keyPressEvent(QKeyEvent* event) override;
};

// The drawing for a family: the laptop's own view, or the family's renderer in the host view (a plain
// placeholder drawing for families whose renderer is not there yet).
XraySchematic* makeXraySchematic(ChassisFamily family, SheetModel& model, AppSettings& settings,
                                 bool lightScheme, QWidget* parent);

} // namespace norlo
