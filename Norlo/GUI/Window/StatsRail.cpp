#include "Norlo/GUI/Window/StatsRail.h"

#include <QEvent>
#include <algorithm>

#include <QPaintEvent>
#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/BoostButton.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/OpaqueSurface.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/WindLines.h"

namespace norlo {

namespace {

constexpr double sidePadding(bool compact) {
    return compact ? 4 : 18;
}
constexpr double windWidth = 120;
constexpr double windHeight = 24;
constexpr double windTrailing = 2;
constexpr double boostLeading = 10;
constexpr double compactRowSpacing = 10;
constexpr double compactRowPadding = 14;
// The opaque surface keeps clear of the hairline and of the rounded ends, where the window shows through.
constexpr int insideInsetX = 20;
constexpr int insideInsetY = 2;

QFont railLabelFont() {
    return Fonts::system(12);
}
QFont railValueFont() {
    return Fonts::number(13, QFont::Medium);
}

} // namespace

StatsRail::StatsRail(SheetModel& model, AppSettings& settings, const Theme& theme, bool compact,
                     QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), theme_(&theme), compact_(compact),
      wind_(new WindLines(theme, this)), boost_(new BoostButton(model, theme, this)),
      values_(new RollingFigures(this)),
      inside_(
          new OpaqueSurface(this, [this](QPainter& p, const QRegion& dirty) { paintSegments(p, dirty); })) {
    takeFaces();
    inside_->setFill(theme.card);
    connect(&model_, &SheetModel::displayChanged, this, &StatsRail::refresh);
    connect(&model_, &SheetModel::sensorsListChanged, this, &StatsRail::refresh);
    connect(&model_, &SheetModel::airflowModeChanged, this, &StatsRail::refresh);
    connect(&model_, &SheetModel::fanTargetsChanged, this, &StatsRail::refresh);
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, &StatsRail::refresh);
    wind_->setBackground(theme.card);
    installAccessibleReadouts();
    refresh();
}

int StatsRail::accessibleReadoutCount() const {
    return static_cast<int>(std::min(segments_.size(), segmentRects_.size()));
}

QString StatsRail::accessibleReadoutLabel(int index) const {
    return index >= 0 && index < accessibleReadoutCount()
               ? QString::fromStdString(segments_[static_cast<std::size_t>(index)].label)
               : QString();
}

QString StatsRail::accessibleReadoutValue(int index) const {
    return index >= 0 && index < accessibleReadoutCount()
               ? QString::fromStdString(segments_[static_cast<std::size_t>(index)].value)
               : QString();
}

QRect StatsRail::accessibleReadoutRect(int index) const {
    return index >= 0 && index < accessibleReadoutCount()
               ? segmentRects_[static_cast<std::size_t>(index)].toAlignedRect()
               : QRect();
}

void StatsRail::takeFaces() {
    faces_.label = railLabelFont();
    faces_.value = railValueFont();
    const QFontMetricsF lm(faces_.label);
    const QFontMetricsF vm(faces_.value);
    faces_.ascent = std::max(lm.ascent(), vm.ascent());
    faces_.lineHeight = std::max(lm.height(), vm.height());
    labelWidths_.clear();
}

void StatsRail::setCompact(bool compact) {
    if (compact != compact_) {
        compact_ = compact;
        updateGeometry();
        relayout();
    }
}

void StatsRail::setTheme(const Theme& theme) {
    theme_ = &theme;
    wind_->setTheme(theme);
    wind_->setBackground(theme.card);
    boost_->setTheme(theme);
    inside_->setFill(theme.card);
    update();
}

QSize StatsRail::sizeHint() const {
    return {600, int(compact_ ? StatsRailRules::compactHeight : StatsRailRules::wideHeight)};
}

QSize StatsRail::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void StatsRail::refresh() {
    StatsRailRules::Input in;
    in.displayTemp = model_.displayTemp();
    in.sensors = model_.sensorsList();
    in.fans = model_.service().fans();
    in.fanDisplayRpms = model_.fanDisplayRpms();
    for (std::size_t i = 0; i < in.fans.size(); ++i) {
        in.failed.push_back(model_.isFanFailed(int(i)));
    }
    in.unit = settings_.temperatureUnit();
    auto next = StatsRailRules::segments(in, &figures_);

    WindSpeeds speeds = StatsRailRules::windSpeeds(model_.fanDisplayRpms());
    wind_->setInput({speeds.left, speeds.right, model_.grid().rpmMax, !in.fans.empty(),
                     model_.airflowMode() != SheetModel::AirflowMode::off});
    bool hasFans = !in.fans.empty();
    if (hasFans != boost_->isVisibleTo(this) || next.size() != segments_.size()) {
        boost_->setVisible(hasFans);
        if (next.size() != segments_.size()) {
            values_->clear(); // other segments at the same places: nothing to roll from
        }
        segments_ = std::move(next);
        relayout();
        announceReadouts(this);
        return;
    }
    if (next != segments_) {
        bool widths = false;
        for (std::size_t i = 0; i < next.size(); ++i) {
            widths = widths || next[i].label != segments_[i].label ||
                     next[i].value.size() != segments_[i].value.size();
        }
        if (widths) {
            segments_ = std::move(next);
            relayout();
            announceReadouts(this);
            return;
        }
        // Only the segments whose text or colour changed: the boost button and the wind lines, children
        // over the rail, are not drawn again for a changed value. Within the opaque inside, so the window
        // beneath is not drawn again either.
        // A changed value (or its colour) repaints the value alone, not the label before it.
        // A value that rolls repaints itself at the frames of its roll: drawn now, it would show the old
        // value again.
        QRegion changed;
        for (std::size_t i = 0; i < next.size() && i < segmentRects_.size(); ++i) {
            if (next[i] == segments_[i]) {
                continue;
            }
            const int index = int(i);
            values_->setText(index, QString::fromStdString(next[i].value));
            if (next[i].color != segments_[i].color || !values_->isRolling(index) ||
                !values_->isPlaced(index)) {
                changed += valueArea(i).toAlignedRect();
            }
        }
        inside_->updateParentRegion(changed);
        segments_ = std::move(next);
        announceReadouts(this);
    }
}

double StatsRail::segmentWidth(const RailSegment& s) const {
    QFontMetricsF lm(faces_.label);
    QFontMetricsF vm(faces_.value);
    return segmentPadding + lm.horizontalAdvance(QString::fromStdString(s.label)) + labelValueSpacing +
           vm.horizontalAdvance(QString::fromStdString(s.value)) + segmentPadding;
}

void StatsRail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool StatsRail::event(QEvent* event) {
    // The rail places its children by hand: a child whose size hint changed (the boost button's caption
    // when a lease starts, changes or ends, clicked or not) asks for a new layout this way.
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    // The label face is the system's: a new theme or application font may change it.
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationFontChange) {
        takeFaces();
        relayout();
    }
    return QWidget::event(event);
}

void StatsRail::relayout() {
    inside_->setGeometry(rect().adjusted(insideInsetX, insideInsetY, -insideInsetX, -insideInsetY));
    const double side = sidePadding(compact_);
    const double w = width();
    const double h = height();
    bool hasBoost = !boost_->isHidden();
    QSize boostSize = boost_->sizeHint();
    segmentRects_.clear();
    if (!compact_) {
        double x = side;
        for (const auto& s : segments_) {
            double sw = segmentWidth(s);
            segmentRects_.emplace_back(x, 0, sw, h);
            x += sw;
        }
        double right = w - side;
        if (hasBoost) {
            boost_->setGeometry(int(right - boostSize.width()), int((h - boostSize.height()) / 2),
                                boostSize.width(), boostSize.height());
            right -= boostSize.width() + boostLeading;
        }
        wind_->setGeometry(int(right - windTrailing - windWidth), int((h - windHeight) / 2), int(windWidth),
                           int(windHeight));
    } else {
        // Two lines: the segments, then the wind lines and the button.
        const double lineH = faces_.lineHeight;
        double secondH = std::max(windHeight, double(boostSize.height()));
        double total = lineH + compactSpacing + secondH;
        double top = (h - total) / 2;
        double x = side;
        for (const auto& s : segments_) {
            double sw = segmentWidth(s);
            segmentRects_.emplace_back(x, top, sw, lineH);
            x += sw;
        }
        double rowTop = top + lineH + compactSpacing;
        double left = side + compactRowPadding;
        double right = w - side - compactRowPadding;
        if (hasBoost) {
            boost_->setGeometry(int(right - boostSize.width()),
                                int(rowTop + (secondH - boostSize.height()) / 2), boostSize.width(),
                                boostSize.height());
            right -= boostSize.width() + compactRowSpacing;
        }
        // At their own 120 × 24 before the button, as on one line: drawn across the whole line, their
        // dashes would stretch with it into streaks.
        const double windW = std::min(windWidth, std::max(0.0, right - left));
        wind_->setGeometry(int(right - windW), int(rowTop + (secondH - windHeight) / 2), int(windW),
                           int(windHeight));
    }
    update();
    inside_->update(); // the rail's repaint stops beneath its opaque inside, which shows the segments
}

void StatsRail::paintEvent(QPaintEvent* event) {
    const Theme& t = *theme_;
    QPainter p(this);
    PaintKey key;
    key << t.card << t.hairline;
    card_.paint(p, QPointF(0, 0), size(), key.bytes(), [this, &t](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        QPainterPath card = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
        q.fillPath(card, t.card);
        q.setPen(QPen(t.hairline, 1));
        q.drawPath(card);
    });
    // The opaque inside paints the segments it covers; the rail draws only what lies beside it.
    const QRegion beside = inside_->isVisible() ? event->region() - inside_->geometry() : event->region();
    if (!beside.isEmpty()) {
        paintSegments(p, beside);
    }
}

double StatsRail::labelWidth(std::size_t i) const {
    if (labelWidths_.size() < segments_.size()) {
        labelWidths_.resize(segments_.size());
    }
    return labelWidths_[i].width(faces_.label, QString::fromStdString(segments_[i].label));
}

QRectF StatsRail::valueArea(std::size_t i) const {
    const QRectF& r = segmentRects_[i];
    const double left = r.left() + segmentPadding + labelWidth(i) + labelValueSpacing / 2;
    return {left, r.top(), std::max(0.0, r.right() - left), r.height()};
}

void StatsRail::paintSegments(QPainter& p, const QRegion& dirty) const {
    const Theme& t = *theme_;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    const QFont& lf = faces_.label;
    const QFont& vf = faces_.value;
    for (std::size_t i = 0; i < segments_.size() && i < segmentRects_.size(); ++i) {
        const auto& s = segments_[i];
        const QRectF& r = segmentRects_[i];
        if (!dirty.intersects(r.toAlignedRect())) {
            continue;
        }
        // Label and value share the first baseline. Laying a text out costs more than the rest: the label
        // is drawn only when its place is repainted.
        const double baseline = r.center().y() + faces_.ascent / 2 - 1;
        const double labelRight = r.left() + segmentPadding + labelWidth(i);
        if (dirty.intersects(
                QRectF(r.left(), r.top(), labelRight + 2 - r.left(), r.height()).toAlignedRect())) {
            p.setFont(lf);
            p.setPen(t.textSecondary);
            p.drawText(QPointF(r.left() + segmentPadding, baseline), QString::fromStdString(s.label));
        }
        if (dirty.intersects(valueArea(i).toAlignedRect())) {
            p.setFont(vf);
            p.setPen(s.color ? t.*(*s.color) : t.textPrimary);
            values_->paint(p, int(i), QPointF(labelRight + labelValueSpacing, baseline),
                           QString::fromStdString(s.value));
        }
        p.fillRect(QRectF(r.right() - 1, r.center().y() - dividerHeight / 2, 1, dividerHeight), t.divider);
    }
    p.restore();
}

} // namespace norlo
