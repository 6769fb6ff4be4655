#pragma once
// Three decorative airflow lines whose dashes travel left to right, faster with faster fans. The painter
// draws one still frame for a flow phase; the widget moves it with the airflow clock while its window can
// be seen. The stats rail and the panel both use them.

#include <array>
#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/GUI/Kit/PaintCache.h"

namespace norlo {

struct Theme;
class FrameTimeline;

struct WindLine {
    struct Segment {
        QPointF control1;
        QPointF control2;
        QPointF end;
    };
    QPointF start;
    std::vector<Segment> segments;
    double dash = 0;
    double gap = 0;
    double speed = 0;
    double offset = 0;
    double width = 0;
    double opacity = 0;
};

struct WindLinesPainter {
    static constexpr double designWidth = 120;
    static constexpr double designHeight = 24;

    // The three lines in a 120 × 24 design box, in drawing order; built once.
    static const std::array<WindLine, 3>& lines();
    // A line's path mapped into a rectangle.
    static QPainterPath path(const WindLine& line, const QRectF& rect);
    // Dash phase in points for a flow phase and a horizontal scale.
    static double dashPhase(const WindLine& line, double flow, double scale);
    static void paint(QPainter& painter, const QRectF& rect, double flow, const Theme& theme);
};

class WindLines : public QWidget {
    Q_OBJECT
public:
    struct Input {
        double leftRPM = 0;
        double rightRPM = 0;
        double maxRPM = 0;
        bool hasFans = false;
        bool running = false;
        bool operator==(const Input&) const = default;
    };

    WindLines(const Theme& theme, QWidget* parent = nullptr);

    void setInput(const Input& input);
    void setTheme(const Theme& theme);
    // A solid colour behind the lines: the widget then paints every pixel itself, so a frame of the
    // moving lines repaints nothing beneath it.
    void setBackground(const std::optional<QColor>& colour);
    const Input& input() const { return input_; }
    // Whether the lines move: running and reduce motion off.
    bool animating() const;
    double flow() const { return clock_.frame().flow; }
    FrameTimeline& timeline() const { return *timeline_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void advance(double date);

    const Theme* theme_;
    std::optional<QColor> background_;
    PaintCache picture_; // drawn anew each frame, but on one pooled thread (see PaintCache)
    Input input_;
    AirflowClock clock_;
    FrameTimeline* timeline_;
};

} // namespace norlo
