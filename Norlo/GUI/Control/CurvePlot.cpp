#include "Norlo/GUI/Control/CurvePlot.h"

#include <cmath>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Control/CurveMorph.h"
#include "Norlo/GUI/Control/CurvePlotGeometry.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {
using PlotG = CurvePlotGeometry;
} // namespace

CurvePlot::CurvePlot(const Theme& theme, bool darkScheme, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), theme_(theme), dark_(darkScheme), callbacks_(std::move(callbacks)) {
    installAccessibleHandles();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QString::fromStdString(L("Fan curve")));
    hoverGrowth_ = new EasedAnimation(this, hoverSeconds, EasedAnimation::Curve::easeOut);
    hoverGrowth_->jumpTo(1);
    connect(hoverGrowth_, &EasedAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    morph_ = new CurveMorph(this);
    connect(morph_, &CurveMorph::moved, this, qOverload<>(&QWidget::update));
}

QSize CurvePlot::sizeHint() const {
    return {640, 300};
}

void CurvePlot::setOverflowMargin(double margin) {
    margin_ = margin;
    update();
}

QSizeF CurvePlot::plotSize() const {
    return {std::max(0.0, width() - 2 * margin_), std::max(0.0, height() - 2 * margin_)};
}

QPointF CurvePlot::areaOrigin() const {
    return {margin_ + PlotG::areaLeft, margin_};
}

QPointF CurvePlot::toArea(QPointF widgetPoint) const {
    return widgetPoint - areaOrigin();
}

void CurvePlot::setPoints(const std::vector<CurvePoint>& points) {
    if (points == points_) {
        return;
    }
    points_ = points;
    // The dragged point follows the pointer without a spring.
    morph_->setPoints(points_, !drag_);
    if (focused_ && *focused_ >= static_cast<int>(points_.size())) {
        focused_.reset();
    }
    if (hovered_ && *hovered_ >= static_cast<int>(points_.size())) {
        hovered_.reset();
    }
    describeFocus();
    announceChange(this);
    update();
}

void CurvePlot::setGrid(const FanGrid& grid) {
    if (grid == grid_) {
        return;
    }
    grid_ = grid;
    update();
}

void CurvePlot::setLive(std::optional<LivePoint> live) {
    const bool same = live.has_value() == live_.has_value() &&
                      (!live || (live->temp == live_->temp && live->rpm == live_->rpm));
    if (same) {
        return;
    }
    // The marker moves with every reading: only where it was and where it goes are repainted.
    const QRectF before = liveMarkerFrame();
    live_ = live;
    const QRectF after = liveMarkerFrame();
    if (isMorphing()) {
        update(); // the marker rides the moving line
    } else {
        update(before.united(after).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
}

QRectF CurvePlot::liveMarkerFrame() const {
    if (!live_) {
        return {};
    }
    const PlotG g(plotSize(), grid_.rpmMax);
    const double r = PlotG::liveMarkerSize / 2;
    const QPointF c = areaOrigin() + QPointF(g.x(live_->temp), g.y(live_->rpm));
    return {c - QPointF(r, r), QSizeF(2 * r, 2 * r)};
}

void CurvePlot::setTemperatureUnit(TemperatureUnit unit) {
    unit_ = unit;
    update();
}

bool CurvePlot::isMorphing() const {
    return morph_->isMorphing();
}

std::vector<CurvePoint> CurvePlot::shownPoints() const {
    return morph_->shown();
}

std::optional<int> CurvePlot::draggedIndex() const {
    return drag_ ? std::optional<int>(drag_->index) : std::nullopt;
}

void CurvePlot::setFocusedIndex(std::optional<int> index) {
    if (index && (*index < 0 || *index >= static_cast<int>(points_.size()))) {
        index.reset();
    }
    focused_ = index;
    describeFocus();
    if (focused_) {
        announceFocus(this, *focused_);
    }
    update();
}

QString CurvePlot::accessibleHandleName(int index) const {
    if (index < 0 || index >= static_cast<int>(points_.size())) {
        return {};
    }
    return QString::fromStdString(dotLabel(index, points_.size(), points_[static_cast<std::size_t>(index)]));
}

QRect CurvePlot::accessibleHandleRect(int index) const {
    if (index < 0 || index >= static_cast<int>(points_.size())) {
        return {};
    }
    const PlotG g(plotSize(), grid_.rpmMax);
    const QPointF centre = g.at(points_[static_cast<std::size_t>(index)]) + areaOrigin();
    const double r = PlotG::dotSize / 2 + PlotG::dotHitMargin;
    return QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)).toAlignedRect();
}

bool CurvePlot::nudge(int index, int qtKey, bool shift) {
    const auto step = curveNudge(qtKey, shift);
    if (!step || index < 0 || index >= static_cast<int>(points_.size())) {
        return false;
    }
    const auto& p = points_[static_cast<std::size_t>(index)];
    if (callbacks_.onMove) {
        callbacks_.onMove(index, p.temp + step->temp, p.rpm + step->rpm);
    }
    return true;
}

void CurvePlot::stepAccessibleHandle(int index, int direction) {
    nudge(index, direction > 0 ? Qt::Key_Up : Qt::Key_Down, false);
}

double CurvePlot::accessibleHandleValue(int index) const {
    return index >= 0 && index < static_cast<int>(points_.size())
               ? points_[static_cast<std::size_t>(index)].rpm
               : 0;
}

void CurvePlot::setAccessibleHandleValue(int index, double value) {
    if (index >= 0 && index < static_cast<int>(points_.size()) && std::isfinite(value) && callbacks_.onMove) {
        callbacks_.onMove(index, points_[static_cast<std::size_t>(index)].temp, value);
    }
}

double CurvePlot::accessibleHandleStep() const {
    return curveNudge(Qt::Key_Up, false).value_or(CurveNudge{}).rpm;
}

std::string CurvePlot::dotLabel(int index, std::size_t count, const CurvePoint& point) {
    return L("Point %@ of %@, %@ degrees, %@ RPM",
             {integerText(index + 1.0), integerText(static_cast<double>(count)),
              integerText(point.temp, Rounding::towardZero), formatRPM(point.rpm)});
}

void CurvePlot::describeFocus() {
    if (focused_) {
        const auto i = static_cast<std::size_t>(*focused_);
        setAccessibleDescription(QString::fromStdString(dotLabel(*focused_, points_.size(), points_[i])));
    } else {
        setAccessibleDescription({});
    }
}

std::optional<int> CurvePlot::dotAt(QPointF areaPoint) const {
    const PlotG g(plotSize(), grid_.rpmMax);
    // A dot's hit shape is its circle grown by 10 on every side; the nearest such dot wins.
    std::optional<int> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const double size = (hovered_ == static_cast<int>(i) || draggedIndex() == static_cast<int>(i))
                                ? PlotG::activeDotSize
                                : PlotG::dotSize;
        const QPointF c = g.at(points_[i]);
        const double d = std::hypot(c.x() - areaPoint.x(), c.y() - areaPoint.y());
        if (d <= size / 2 + PlotG::dotHitMargin && (!best || d < bestDistance)) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

void CurvePlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF at = toArea(event->position());
    pressAt_ = at;
    dragging_ = false;
    if (const auto dot = dotAt(at)) {
        setFocusedIndex(dot); // clicking a dot focuses it for the arrow keys
    }
}

void CurvePlot::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = toArea(event->position());
    if (!pressAt_ || (event->buttons() & Qt::LeftButton) == 0) {
        setHovered(dotAt(at));
        return;
    }
    const QPointF translation = at - *pressAt_;
    if (!dragging_ && std::hypot(translation.x(), translation.y()) < PlotG::dragThreshold) {
        return;
    }
    dragging_ = true;
    const PlotG g(plotSize(), grid_.rpmMax);
    if (!drag_) {
        // A drag that starts away from every dot never moves one, however far it goes.
        const auto nearest = g.nearestPoint(points_, *pressAt_);
        if (!nearest) {
            return;
        }
        const auto& p = points_[static_cast<std::size_t>(*nearest)];
        drag_ = DragState{*nearest, p.temp, p.rpm};
        setFocusedIndex(*nearest);
        morph_->setPoints(points_, false);
    }
    if (const auto target = g.dragged({drag_->startTemp, drag_->startRPM}, translation)) {
        if (callbacks_.onMove) {
            callbacks_.onMove(drag_->index, target->temp, target->rpm);
        }
    }
    update();
}

void CurvePlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    pressAt_.reset();
    dragging_ = false;
    if (drag_) {
        drag_.reset();
        update();
    }
}

void CurvePlot::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF at = toArea(event->position());
    if (const auto dot = dotAt(at)) {
        if (callbacks_.onRemove) {
            callbacks_.onRemove(*dot);
        }
        return;
    }
    const PlotG g(plotSize(), grid_.rpmMax);
    if (at.x() < 0 || at.x() > g.areaWidth()) {
        return; // the speed labels left of the area take no double-click
    }
    if (const auto temp = g.temperatureAt(at.x())) {
        if (callbacks_.onAdd) {
            callbacks_.onAdd(*temp);
        }
    }
}

void CurvePlot::setHovered(std::optional<int> dot) {
    if (dot == hovered_) {
        return;
    }
    // The dot under the pointer grows, and the one it left shrinks, over a short ease-out.
    shrinking_ = hovered_;
    hovered_ = dot;
    hoverGrowth_->start(0, 1);
    update();
}

double CurvePlot::dotSize(int index) const {
    const double grown = hoverGrowth_->value();
    double share = 0;
    if (hovered_ == index) {
        share = grown;
    } else if (shrinking_ == index) {
        share = 1 - grown;
    }
    return share <= 0   ? PlotG::dotSize
           : share >= 1 ? PlotG::activeDotSize
                        : PlotG::dotSize + (PlotG::activeDotSize - PlotG::dotSize) * share;
}

void CurvePlot::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

void CurvePlot::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Each dot is a stop of its own: Tab arrives at the first, Shift+Tab at the last.
    if (!points_.empty() && event->reason() == Qt::TabFocusReason) {
        setFocusedIndex(0);
    } else if (!points_.empty() && event->reason() == Qt::BacktabFocusReason) {
        setFocusedIndex(static_cast<int>(points_.size()) - 1);
    } else if (!focused_ && !points_.empty() && event->reason() != Qt::MouseFocusReason) {
        setFocusedIndex(0);
    }
    update();
}

bool CurvePlot::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab walk the dots before the focus leaves the plot.
    const int count = static_cast<int>(points_.size());
    const int at = focused_.value_or(next ? -1 : count);
    const int to = at + (next ? 1 : -1);
    if (hasFocus() && to >= 0 && to < count) {
        setFocusedIndex(to);
        // The plot keeps the focus, so no focus event says the keyboard has it now: after a click on a
        // dot, the ring would not show which dot the arrows move.
        markKeyboardFocus(this);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void CurvePlot::keyPressEvent(QKeyEvent* event) {
    if (!focused_ || !nudge(*focused_, event->key(), (event->modifiers() & Qt::ShiftModifier) != 0)) {
        event->ignore(); // not ours: let it pass on
        return;
    }
    event->accept();
}

void CurvePlot::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(margin_, margin_);
    const double W = plotSize().width();
    const double H = plotSize().height();
    const PlotG g(plotSize(), grid_.rpmMax);
    const double T = g.axisTop;

    // Speed marks, 1k…5k at or above the hardware minimum.
    const QFont labelFont = Fonts::number(11);
    p.setFont(labelFont);
    for (int m : PlotG::gridMarks(grid_.hardwareMin)) {
        const double y = g.y(m);
        p.fillRect(QRectF(34, y, W - 34, 1), theme_.gridline);
        p.setPen(theme_.textSecondary);
        p.drawText(QRectF(0, y - 7, 28, 14), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(integerText(m / 1000.0) + "k"));
    }

    // Temperature labels at 30, 65 and 100 °C.
    p.setPen(theme_.textSecondary);
    const double labelY = H - 14;
    const std::pair<double, double> temps[] = {{30, 40}, {65, 40 + (W - 40) / 2 - 12}, {100, W - 30}};
    for (auto [temp, x] : temps) {
        p.drawText(QRectF(x, labelY, 60, 14), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(formatTemperature(unit_, temp, 0)));
    }

    // The plot area.
    p.save();
    p.translate(PlotG::areaLeft, 0);
    const double w = g.areaWidth();
    const QSizeF area(w, H);
    const auto shown = shownPoints();
    p.fillPath(PlotG::curvePath(shown, area, 0, T, true), theme_.accentSoft);

    // The release band under the hardware minimum, its dashed top and its label.
    const double y0 = g.y(grid_.hardwareMin);
    const QRectF band(0, y0, w, std::max(PlotG::floorDepth * H - y0, 0.0));
    p.fillRect(band, theme_.plotWell);
    p.fillRect(band, faded(theme_.textSecondary, dark_ ? 0.16 : 0.09));
    QPen dash(faded(theme_.wheat, dark_ ? 0.6 : 0.75), 1);
    dash.setDashPattern({3, 4});
    dash.setCapStyle(Qt::FlatCap);
    p.setPen(dash);
    p.drawLine(QPointF(0, y0), QPointF(w, y0));
    p.setFont(Fonts::number(10));
    p.setPen(theme_.minLabel);
    p.drawText(QRectF(0, y0 + 4, w - 4, 14), Qt::AlignRight | Qt::AlignTop,
               QString::fromStdString("MIN " + formatRPM(grid_.hardwareMin)));

    QPen line(theme_.accent, PlotG::lineWidth);
    line.setJoinStyle(Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    p.drawPath(PlotG::curvePath(shown, area, 0, T, false));

    // Dots: the dragged one 16 with a wheat ring; a hovered one 16; the rest 12.
    for (std::size_t i = 0; i < points_.size() && i < shown.size(); ++i) {
        const int index = static_cast<int>(i);
        const bool dragged = draggedIndex() == index;
        const double size = dragged ? PlotG::activeDotSize : dotSize(index);
        const QPointF c = g.at(shown[i]);
        p.setBrush(theme_.pointFill);
        p.setPen(QPen(dragged ? theme_.wheat : theme_.accent, PlotG::lineWidth));
        p.drawEllipse(c, size / 2, size / 2);
        if (hasKeyboardFocus(this) && focused_ == index) {
            drawDotFocusRing(p, c, size / 2 + 4, theme_.accent);
        }
    }

    if (live_) {
        // While the curve travels to a new shape the marker moves with it, as far as the line moves at
        // its temperature.
        double rpm = live_->rpm;
        if (isMorphing()) {
            rpm += FanCurve(shown, grid_).rpm(live_->temp) - FanCurve(points_, grid_).rpm(live_->temp);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(theme_.wheat);
        p.drawEllipse(QPointF(g.x(live_->temp), g.y(rpm)), PlotG::liveMarkerSize / 2,
                      PlotG::liveMarkerSize / 2);
    }
    p.restore();
}

V2CurvePlot::V2CurvePlot(SheetModel& model, AppSettings& settings, const Theme& theme, bool darkScheme,
                         QWidget* parent)
    : CurvePlot(theme, darkScheme,
                Callbacks{[&model](int i, double t, double r) { model.movePoint(i, t, r); },
                          [&model](double t) { model.addPoint(t); },
                          [&model](int i) { model.removePoint(i); }},
                parent),
      model_(model) {
    setTemperatureUnit(settings.temperatureUnit());
    connect(&settings, &AppSettings::temperatureUnitChanged, this,
            [this, &settings] { setTemperatureUnit(settings.temperatureUnit()); });
    connect(&model_, &SheetModel::curveChanged, this, &V2CurvePlot::follow);
    connect(&model_, &SheetModel::displayChanged, this, &V2CurvePlot::follow);
    follow();
}

void V2CurvePlot::follow() {
    setGrid(model_.grid());
    setPoints(model_.curve().points);
    const double t = model_.displayTemp();
    setLive(LivePoint{t, model_.curve().rpm(t)});
}

} // namespace norlo
