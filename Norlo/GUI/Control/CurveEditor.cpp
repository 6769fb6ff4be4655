#include "Norlo/GUI/Control/CurveEditor.h"

#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Control/CurveMorph.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

using EditorG = CurveEditorGeometry;

} // namespace

CurveEditor::CurveEditor(SheetModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(model), theme_(&theme), morph_(new CurveMorph(this)) {
    installAccessibleHandles();
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
    morph_->setPoints(model_.curve().points, false);
    connect(morph_, &CurveMorph::moved, this, qOverload<>(&QWidget::update));
    connect(&model_, &SheetModel::curveChanged, this, [this] {
        morph_->setPoints(model_.curve().points, !editing_);
        if (focused_ && *focused_ >= int(model_.curve().points.size())) {
            focused_.reset();
        }
        updateAccessibleName();
        announceChange(this);
        update();
    });
    connect(&model_, &SheetModel::displayChanged, this, qOverload<>(&QWidget::update));
    updateAccessibleName();
}

QSize CurveEditor::sizeHint() const {
    return {int(EditorG::canvasWidth + 2 * EditorG::padding),
            int(EditorG::canvasHeight + 2 * EditorG::padding)};
}

void CurveEditor::setTheme(const Theme& theme) {
    theme_ = &theme;
    update();
}

void CurveEditor::edit(const std::function<void()>& change) {
    const bool outer = editing_;
    editing_ = true;
    change();
    editing_ = outer;
}

std::vector<CurvePoint> CurveEditor::shownPoints() const {
    return morph_->shown();
}

bool CurveEditor::isMorphing() const {
    return morph_->isMorphing();
}

CurveEditorGeometry CurveEditor::geometry() const {
    return CurveEditorGeometry{model_.grid()};
}

void CurveEditor::setFocusedHandle(std::optional<int> index) {
    focused_ = index;
    updateAccessibleName();
    if (focused_) {
        announceFocus(this, *focused_);
    }
    update();
}

int CurveEditor::accessibleHandleCount() const {
    return int(model_.curve().points.size());
}

QString CurveEditor::accessibleHandleName(int index) const {
    const auto& points = model_.curve().points;
    if (index < 0 || index >= int(points.size())) {
        return {};
    }
    const CurvePoint& p = points[std::size_t(index)];
    return QString::fromStdString(L("Point %@ of %@, %@ degrees, %@ RPM",
                                    {std::to_string(index + 1), std::to_string(points.size()),
                                     integerText(p.temp, Rounding::towardZero), formatRPM(p.rpm)}));
}

QRect CurveEditor::accessibleHandleRect(int index) const {
    const auto& points = model_.curve().points;
    if (index < 0 || index >= int(points.size())) {
        return {};
    }
    const QPointF centre = geometry().handleCenter(points[std::size_t(index)]) + canvasOrigin();
    const double r = EditorG::handleHitRadius;
    return QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)).toAlignedRect();
}

void CurveEditor::stepAccessibleHandle(int index, int direction) {
    handleKey(direction > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, index);
}

double CurveEditor::accessibleHandleValue(int index) const {
    const auto& points = model_.curve().points;
    return index >= 0 && index < int(points.size()) ? points[std::size_t(index)].rpm : 0;
}

void CurveEditor::setAccessibleHandleValue(int index, double value) {
    const auto& points = model_.curve().points;
    if (index >= 0 && index < int(points.size()) && std::isfinite(value)) {
        edit([&] { model_.movePoint(index, points[std::size_t(index)].temp, value); });
    }
}

double CurveEditor::accessibleHandleMaximum() const {
    return model_.grid().rpmMax;
}

double CurveEditor::accessibleHandleStep() const {
    return EditorG::keyStep(Qt::Key_Up, false, {0, 0}).value_or(EditorG::KeyStep{}).rpm;
}

void CurveEditor::updateAccessibleName() {
    if (!focused_ || *focused_ >= accessibleHandleCount()) {
        setAccessibleName(QString::fromStdString(L("Fan curve")));
        return;
    }
    setAccessibleName(accessibleHandleName(*focused_));
}

bool CurveEditor::handleKey(int key, Qt::KeyboardModifiers modifiers, int index) {
    const auto& points = model_.curve().points;
    if (index < 0 || index >= int(points.size())) {
        return false;
    }
    auto step = EditorG::keyStep(key, modifiers.testFlag(Qt::ShiftModifier), points[std::size_t(index)]);
    if (!step) {
        return false;
    }
    edit([&] { model_.movePoint(index, step->temp, step->rpm); });
    return true;
}

void CurveEditor::keyPressEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() && focused_ && handleKey(event->key(), event->modifiers(), *focused_)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CurveEditor::focusNextPrevChild(bool next) {
    // Tab walks the handles before leaving the editor.
    int count = int(model_.curve().points.size());
    int at = focused_.value_or(next ? -1 : count);
    int to = at + (next ? 1 : -1);
    if (hasFocus() && to >= 0 && to < count) {
        setFocusedHandle(to);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void CurveEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return QWidget::mousePressEvent(event);
    }
    pressed_ = geometry().handleAt(model_.curve().points, toCanvas(event->position()));
    pressAt_ = event->position();
    dragging_ = false;
    if (pressed_) {
        setFocusedHandle(pressed_);
    }
}

void CurveEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    QPointF d = event->position() - pressAt_;
    if (!dragging_ && std::hypot(d.x(), d.y()) < dragThreshold) {
        return;
    }
    dragging_ = true;
    // The point follows the pointer itself, not the distance moved.
    CurveEditorGeometry g = geometry();
    QPointF c = toCanvas(event->position());
    edit([&] { model_.movePoint(*pressed_, g.tempAt(c.x()), g.rpmAt(c.y())); });
}

void CurveEditor::mouseReleaseEvent(QMouseEvent*) {
    pressed_.reset();
    dragging_ = false;
}

void CurveEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    CurveEditorGeometry g = geometry();
    QPointF c = toCanvas(event->position());
    const auto& points = model_.curve().points;
    if (auto handle = g.handleAt(points, c)) {
        edit([&] { model_.removePoint(*handle); });
    } else if (g.hitPath(points).contains(c)) {
        edit([&] { model_.addPoint(g.tempAt(c.x())); });
    }
}

void CurveEditor::paintEvent(QPaintEvent*) {
    const Theme& t = *theme_;
    const bool dark = theme_ == &Theme::dark();
    const CurveEditorGeometry g = geometry();
    // The curve, its area, the handles and the operating point follow the shape as drawn, which differs
    // from the model's points only while a new curve travels in.
    const auto points = shownPoints();
    const std::size_t handles = std::min(points.size(), model_.curve().points.size());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(rect(), wellRadius), t.plotWell);
    p.translate(canvasOrigin());

    // Heat ramp behind the plot area.
    QLinearGradient ramp(EditorG::left, 0, EditorG::right, 0);
    ramp.setStops(Theme::rampStops());
    p.save();
    p.setOpacity(dark ? 0.08 : 0.10);
    p.fillPath(continuousRoundedRect(
                   QRectF(EditorG::left, EditorG::top, EditorG::plotWidth, EditorG::plotHeight), 4),
               ramp);
    p.restore();

    // Grid lines.
    QPainterPath lines;
    for (double temp : g.verticalLineTemps()) {
        lines.moveTo(g.x(temp), EditorG::top);
        lines.lineTo(g.x(temp), EditorG::bottom);
    }
    for (double rpm : g.horizontalLineRpms()) {
        lines.moveTo(EditorG::left, g.y(rpm));
        lines.lineTo(EditorG::right, g.y(rpm));
    }
    p.strokePath(lines, QPen(t.gridline, 1, Qt::SolidLine, Qt::FlatCap));

    // Axis labels, always in the grid's degrees Celsius.
    QFont labelFont = Fonts::number(10);
    p.setFont(labelFont);
    p.setPen(t.textSecondary);
    QFontMetricsF lm(labelFont);
    for (int temp : g.temperatureLabels()) {
        QString text = QString::number(temp);
        double w = lm.horizontalAdvance(text);
        p.drawText(QRectF(g.x(temp) - w / 2 - 1, 262 - lm.height() / 2, w + 2, lm.height()), Qt::AlignCenter,
                   text);
    }
    for (double rpm : g.horizontalLineRpms()) {
        p.drawText(QRectF(0, g.y(rpm) - 6, 38, lm.height()), Qt::AlignRight | Qt::AlignTop,
                   QString::fromStdString(EditorG::speedLabel(rpm)));
    }

    // Area under the curve.
    p.fillPath(g.curvePath(points, true), withOpacity(t.accent, dark ? 0.12 : 0.14));

    // The release band under the hardware minimum hides what lies below it.
    double yMin = g.floorY();
    QRectF band(EditorG::left, yMin, EditorG::plotWidth, std::max(0.0, EditorG::bottom - yMin));
    p.fillRect(band, t.plotWell);
    p.fillRect(band, withOpacity(t.textSecondary, dark ? 0.10 : 0.08));

    // The dashed floor and its label.
    QPen floorPen(withOpacity(t.wheat, dark ? 0.6 : 0.75), 1, Qt::CustomDashLine, Qt::FlatCap);
    floorPen.setDashPattern({3, 4});
    p.setPen(floorPen);
    p.drawLine(QPointF(EditorG::left, yMin), QPointF(EditorG::right, yMin));
    p.setPen(t.minLabel);
    p.drawText(QRectF(0, yMin + 7, 546, lm.height()), Qt::AlignRight | Qt::AlignTop,
               QString::fromStdString(L("MIN %@", {formatRPM(model_.grid().hardwareMin)})));

    // The curve line.
    p.strokePath(g.curvePath(points, false), QPen(t.accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // The live operating point with its drop lines.
    QPointF op = g.operatingPoint(FanCurve(points, model_.grid()), model_.displayTemp());
    if (std::isfinite(op.x()) && std::isfinite(op.y())) {
        QPainterPath drop;
        drop.moveTo(op);
        drop.lineTo(op.x(), EditorG::bottom);
        drop.moveTo(EditorG::left, op.y());
        drop.lineTo(op);
        QPen dropPen(t.dropLine, 1, Qt::CustomDashLine, Qt::FlatCap);
        dropPen.setDashPattern({2, 3});
        p.strokePath(drop, dropPen);
        p.setPen(Qt::NoPen);
        p.setBrush(t.wheat);
        p.drawEllipse(op, 4, 4);
    }

    // Handles.
    for (std::size_t i = 0; i < handles; ++i) {
        QPointF c = g.handleCenter(points[i]);
        p.setBrush(t.pointFill);
        p.setPen(QPen(t.accent, 2));
        p.drawEllipse(c, EditorG::handleSize / 2, EditorG::handleSize / 2);
        if (hasKeyboardFocus(this) && focused_ == int(i)) {
            drawDotFocusRing(p, c, EditorG::handleSize / 2 + 4, t.accent);
        }
    }
}

} // namespace norlo
