#pragma once
// The strip of live readings at the top of the content pane: CPU, GPU, the first two fans (or passive
// cooling) and the chip's estimated power, then the wind lines and the boost button. 52 points high in
// one line, 88 in two lines when the window is compact.

#include <vector>

#include <QFont>
#include <QWidget>

#include "Norlo/GUI/Kit/AccessibleReadouts.h"
#include "Norlo/GUI/Kit/MeasuredText.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Window/StatsRailRules.h"

namespace norlo {

class AppSettings;
class BoostButton;
class OpaqueSurface;
class RollingFigures;
class SheetModel;
class WindLines;

class StatsRail : public QWidget, public AccessibleReadouts {
    Q_OBJECT
public:
    static constexpr double radius = 12;
    static constexpr double segmentPadding = 14;
    static constexpr double labelValueSpacing = 7;
    static constexpr double dividerHeight = 16;
    static constexpr double compactSpacing = 4;

    StatsRail(SheetModel& model, AppSettings& settings, const Theme& theme, bool compact,
              QWidget* parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return compact_; }
    void setTheme(const Theme& theme);

    const std::vector<RailSegment>& segments() const { return segments_; }
    // Where each segment is drawn (same order as segments()).
    const std::vector<QRectF>& segmentRects() const { return segmentRects_; }
    WindLines* windLines() const { return wind_; }
    BoostButton* boostButton() const { return boost_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Each figure is an element of its own for assistive technology: its label and its value.
    int accessibleReadoutCount() const override;
    QString accessibleReadoutLabel(int index) const override;
    QString accessibleReadoutValue(int index) const override;
    QRect accessibleReadoutRect(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void relayout();
    double segmentWidth(const RailSegment& segment) const;
    // Paints the segments that meet `dirty`.
    void paintSegments(QPainter& p, const QRegion& dirty) const;
    double labelWidth(std::size_t i) const;
    // Where segment i prints its value: a new value repaints this alone.
    QRectF valueArea(std::size_t i) const;
    // Takes the rail's faces as they are now (at start, and when the system's fonts change).
    void takeFaces();

    // The faces of the labels and values and their shared ascent, made once: a roll repaints a value at
    // every frame, and building the fonts and their metrics each time cost more than drawing the figure.
    struct Faces {
        QFont label;
        QFont value;
        double ascent = 0;     // the taller of the two, where they share their first baseline
        double lineHeight = 0; // the taller line of the two
    };

    SheetModel& model_;
    AppSettings& settings_;
    const Theme* theme_;
    bool compact_;
    Faces faces_;
    std::vector<RailSegment> segments_;
    RailFigures figures_; // the figures as last printed: most readings print the same
    std::vector<QRectF> segmentRects_;
    mutable std::vector<MeasuredText> labelWidths_; // the segments' labels, measured once
    WindLines* wind_;
    BoostButton* boost_;
    RollingFigures* values_; // the segments' values roll their digits
    PaintCache card_;        // the card and its hairline
    // Paints the rail inside its rounded ends opaquely, so a new figure repaints no more than its place.
    OpaqueSurface* inside_;
};

} // namespace norlo
