#pragma once
// The interactive chart of a fan curve: speed over 30…100 °C, the release band under the hardware
// minimum, the live operating point, and dots the user drags, adds (double-click on the chart), removes
// (double-click on a dot) and nudges with the arrow keys. The plot owns no curve: it reports every edit
// through its callbacks, so the model's curve and an editor's draft both use it.

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "Norlo/GUI/Kit/AccessibleHandles.h"
#include "NorloCore/FanCurve.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

class AppSettings;
class CurveMorph;
class SheetModel;
class EasedAnimation;
struct Theme;

class CurvePlot : public QWidget, public AccessibleHandles {
    Q_OBJECT
public:
    // A hovered dot grows over a short ease-out.
    static constexpr double hoverSeconds = 0.12;

    struct LivePoint {
        double temp = 0;
        double rpm = 0;
    };
    struct Callbacks {
        std::function<void(int index, double temp, double rpm)> onMove;
        std::function<void(double temp)> onAdd;
        std::function<void(int index)> onRemove;
    };

    CurvePlot(const Theme& theme, bool darkScheme, Callbacks callbacks, QWidget* parent = nullptr);

    void setPoints(const std::vector<CurvePoint>& points);
    void setGrid(const FanGrid& grid);
    void setLive(std::optional<LivePoint> live);
    // Where the live marker is drawn, in widget points (empty without one).
    QRectF liveMarkerFrame() const;
    void setTemperatureUnit(TemperatureUnit unit);

    const std::vector<CurvePoint>& points() const { return points_; }
    // The points as drawn now (padded to six while a morph runs).
    std::vector<CurvePoint> shownPoints() const;
    std::optional<int> draggedIndex() const;
    std::optional<int> hoveredIndex() const { return hovered_; }
    std::optional<int> focusedIndex() const { return focused_; }
    void setFocusedIndex(std::optional<int> index);
    bool isMorphing() const;
    // Room around the plot for dots and labels that overhang its edges (a dot at the top speed, the
    // "100°C" label): the plot is drawn inside the widget's rectangle shrunk by it.
    void setOverflowMargin(double margin);
    // The size the plot's geometry works in, and the plot area's origin in widget coordinates.
    QSizeF plotSize() const;
    QPointF areaOrigin() const;
    // The accessible description of one dot ("Point 2 of 4, 55 degrees, 2,400 RPM").
    static std::string dotLabel(int index, std::size_t count, const CurvePoint& point);

    QSize sizeHint() const override;

    // Each dot is an element of its own for assistive technology.
    int accessibleHandleCount() const override { return static_cast<int>(points_.size()); }
    QString accessibleHandleName(int index) const override;
    QRect accessibleHandleRect(int index) const override;
    std::optional<int> accessibleFocusedHandle() const override { return focused_; }
    void focusAccessibleHandle(int index) override { setFocusedIndex(index); }
    void stepAccessibleHandle(int index, int direction) override;
    double accessibleHandleValue(int index) const override;
    void setAccessibleHandleValue(int index, double value) override;
    double accessibleHandleMinimum() const override { return 0; }
    double accessibleHandleMaximum() const override { return grid_.rpmMax; }
    double accessibleHandleStep() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct DragState {
        int index = 0;
        double startTemp = 0;
        double startRPM = 0;
    };
    QPointF toArea(QPointF widgetPoint) const;
    std::optional<int> dotAt(QPointF areaPoint) const;
    void setHovered(std::optional<int> dot);
    // A dot's drawn size, growing or shrinking with the pointer's hover.
    double dotSize(int index) const;
    void describeFocus();
    // Moves a dot by an arrow key's step; false for other keys or a bad index.
    bool nudge(int index, int qtKey, bool shift);

    const Theme& theme_;
    bool dark_;
    Callbacks callbacks_;
    std::vector<CurvePoint> points_;
    FanGrid grid_;
    std::optional<LivePoint> live_;
    TemperatureUnit unit_ = TemperatureUnit::celsius;
    double margin_ = 0;

    // The drawn curve, travelling from the shape drawn when the points changed to the new points.
    CurveMorph* morph_ = nullptr;

    std::optional<DragState> drag_;
    std::optional<QPointF> pressAt_; // area coordinates of the press while the button is down
    bool dragging_ = false;          // moved 2 points or more since the press
    std::optional<int> hovered_;
    std::optional<int> shrinking_; // the dot the pointer left, while it shrinks back
    EasedAnimation* hoverGrowth_ = nullptr;
    std::optional<int> focused_;
};

// The plot bound to the model's curve, grid and live temperature.
class V2CurvePlot : public CurvePlot {
    Q_OBJECT
public:
    V2CurvePlot(SheetModel& model, AppSettings& settings, const Theme& theme, bool darkScheme,
                QWidget* parent = nullptr);

private:
    void follow();
    SheetModel& model_;
};

} // namespace norlo
