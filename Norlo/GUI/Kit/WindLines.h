#pragma once
// Three decorative airflow lines whose dashes travel left to right, faster with faster fans. The painter
// draws one still frame for a flow phase; the widget moves it with the airflow clock while its window can
// be seen. The stats rail and the panel both use them.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QPainter>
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
    // One line alone, at a dash phase in points (painted at the line's opacity).
    static void paintLine(QPainter& painter, const QRectF& rect, std::size_t index, double phase,
                          const Theme& theme);
    // A line's dash period in points: its dashes look the same at phases that many points apart.
    static double period(const WindLine& line, double scale);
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

    // Whether pictures of the moving lines are kept (tests check that a closed window lets go of them).
    bool holdsMovingPictures() const;
    // The bytes of the pictures of the moving lines kept now.
    std::size_t movingPictureBytes() const;

    // The moving lines' pictures are kept at most this large. The compact window's rail draws the lines
    // across its width, where half-pixel steps of their long dash periods took some 1,500 pictures of
    // 60 KB; past it a line keeps fewer steps, a few device pixels of its dashes' travel apart, which
    // there is tens of pixels a frame.
    static constexpr std::size_t pictureBytesLimit = std::size_t{8} << 20;
    // How many pictures line `index` keeps through its dash period for a widget of `size` at `dpr` (0:
    // none, a line too short to draw).
    static int stepCount(std::size_t index, QSize size, double dpr);
    // Where line `index`'s pictures go for a widget of `size` at `dpr`, in device pixels.
    static QRect bandOf(std::size_t index, QSize size, double dpr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void advance(double date);
    void letGoOfPictures();

    const Theme* theme_;
    std::optional<QColor> background_;
    PaintCache picture_; // the lines at rest
    // While the lines move, each frame is put together from pictures of each line at its dash phase,
    // rounded to half a device pixel: drawn once per size, scheme and phase step, then only copied. (Drawing
    // the dashes anew 30 times a second cost a stroke, and Qt's hand-off of the strokes to its thread pool,
    // every frame.)
    static constexpr int stepsPerPixel = 2;
    std::array<std::vector<QImage>, 3> steps_;
    QSize stepsSize_;
    double stepsScale_ = 0;
    QColor stepsAccent_;
    QColor stepsWheat_;
    void paintMoving(QPainter& p, double flow, double dpr);
    // Lets go of the pictures when the size, pixel scale or scheme changed since they were drawn.
    void fitSteps(double dpr);
    // The picture line `index` shows at `step`, drawn on first use, and where it goes in device pixels
    // (null: the line is too short to draw).
    const QImage* stepPicture(std::size_t index, int step, QRect* pixels);
    std::array<QRect, 3> bands_; // each line's pictures' place, in device pixels, for the present size
    // The stored picture each line shows at a flow phase, for the size and pixel scale the pictures are
    // kept for (-1: a line too short to draw).
    std::array<int, 3> stepsAt(double flow) const;
    std::array<int, 3> stepCounts_{}; // stepCount of each line, for the present size
    // What the last moving frame showed: a tick that would show the same pictures repaints nothing.
    std::optional<std::array<int, 3>> shownSteps_;
    Input input_;
    AirflowClock clock_;
    FrameTimeline* timeline_;
};

} // namespace norlo
