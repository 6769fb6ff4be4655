#pragma once
// The drawing of one chassis family as the overview card frames it, and the factory that picks it.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include "NorloCore/ChassisFamily.h"

class QPainter;
class QShortcut;

namespace norlo {

class AppSettings;
class SheetModel;
class XrayFanTarget;

// Pieces copied from one still picture: all an overlay paints at rest. Only the pieces are kept, not the
// picture of the widget's whole rect they came from (a frame's corners and edges: a few kilobytes of a
// picture of megabytes).
struct XrayStillPieces {
    struct Piece {
        QRect rect;    // the widget's points
        QImage image;  // the picture's device pixels from `origin` that cover `rect`
        QPoint origin; // where `image` lay in the picture, device pixels
        bool operator==(const Piece& other) const {
            return rect == other.rect && origin == other.origin && image.cacheKey() == other.image.cacheKey();
        }
    };
    std::vector<Piece> pieces;

    // No pieces: the overlay paints more than still pieces.
    bool isNull() const { return pieces.empty(); }
    // The pieces' pixel ratio (the picture's).
    double devicePixelRatio() const { return pieces.empty() ? 1 : pieces.front().image.devicePixelRatio(); }
    // Keeps the parts of `picture` (device pixels, laid over the widget) that cover `rects` (its points).
    static XrayStillPieces of(const QImage& picture, const std::vector<QRect>& rects);
    bool operator==(const XrayStillPieces&) const = default;
};

// Copies the pieces' parts within `area` (the widget's points) onto `painter`, placed as the widget's own.
void drawStillPieces(QPainter& painter, const XrayStillPieces& pieces, QRect area);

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
    // To be called when an inspection starts or ends: while one is open, Escape ends it from anywhere in
    // the window, also once Tab has taken the keyboard on past the card.
    void followInspection();

private:
    void leaveInspectionByKeys();

    QShortcut* escape_ = nullptr;
};

// The drawing for a family: the laptop's own view, or the family's renderer in the host view (a plain
// placeholder drawing for families whose renderer is not there yet).
XraySchematic* makeXraySchematic(ChassisFamily family, SheetModel& model, AppSettings& settings,
                                 bool lightScheme, QWidget* parent);

} // namespace norlo
