/*
 * Paints the heat-flow card by hand: a header with an outlined tag, a well holding two text nodes,
 * and a gradient ribbon between them. A signal from the model retargets the spring that holds the
 * ribbon's half width, each step of that spring asks for a repaint, and painting reads the
 * temperature, speed and unit afresh. The layout is a chain from header to well to ribbon to note.
 * The size hint and the painter go through the same helpers, so a changed gap must be changed for
 * both.
 */
#include "Norlo/GUI/History/HeatFlowCard.h"
#include "Norlo/GUI/Kit/QtText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/History/CardChrome.h"
#include "Norlo/GUI/History/HeatFlowRules.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "NorloCore/HeatFlow.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/ThermalRamp.h"

namespace norlo {

namespace {

QFont titleFont(bool framed) {
    return Fonts::system(framed ? 17 : 13, QFont::DemiBold);
}
// The extra spacing belongs to the font, so the width measured for the tag's box already counts
// it.
QFont tagFont() {
    QFont f = Fonts::mono(10);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}
QFont noteFont() {
    return Fonts::system(13);
}

QString noteText() {
    return toQString(
        L("Ribbon width is watts, not decoration. Per-fan heat removal is apportioned from RPM and airflow "
          "curves, so the edge is dashed and the panel says so."));
}

// Stands between lines only. noteHeight() and the drawing loop both use it; if they differed, the
// note would outgrow or underfill the height kept for it.
constexpr double noteLineSpacing = 4;

} // namespace

// The model and the settings are kept by reference, so both must outlive the card. Null settings
// mean the shared ones.
HeatFlowCard::HeatFlowCard(SheetModel& model, double width, bool framed, const Theme& theme,
                           AppSettings* settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings != nullptr ? *settings : AppSettings::shared()),
      width_(width), framed_(framed), theme_(theme), half_(new SpringAnimation(this)) {
    setFixedWidth(saturatingInt(width, Rounding::toNearest));
    // sizeHint() works from width_ and framed_, which the initialiser list has already set.
    setFixedHeight(sizeHint().height());
    setAccessibleName(toQString(L("Heat flow")));
    // Jumping rather than setting a target shows the present speed at once, with no growth on
    // first sight.
    half_->jumpTo(HeatFlowRules::ribbonHalfWidth(model_.autoRpm(), model_.grid()));
    connect(half_, &SpringAnimation::valueChanged, this, [this] { update(); });
    connect(&model_, &SheetModel::changed, this, &HeatFlowCard::follow);
    connect(&model_, &SheetModel::displayChanged, this, &HeatFlowCard::follow);
    // A new unit changes only a text, never the speed, so the spring is left alone.
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, [this] { update(); });
}

void HeatFlowCard::setTheme(const Theme& theme, bool dark) {
    theme_ = theme;
    dark_ = dark;
    update();
}

// The explicit update() is needed beside the spring: a new temperature at an unchanged speed
// leaves the target where it was, yet the texts and colours differ.
void HeatFlowCard::follow() {
    half_->setTarget(HeatFlowRules::ribbonHalfWidth(model_.autoRpm(), model_.grid()));
    update();
}

double HeatFlowCard::drawnHalfWidth() const {
    return half_->value();
}

// The watts are worked out from the Celsius value itself, whatever unit the temperature is written
// in.
HeatFlowCard::Node HeatFlowCard::socNode() const {
    const double t = model_.displayTemp();
    return {toQString(L("SoC")), toQString(formatTemperature(settings_.temperatureUnit(), t, 1)),
            toQString(HeatFlowRules::wattsText(t))};
}

HeatFlowCard::Node HeatFlowCard::fanNode() const {
    return {toQString(SensorNaming::display(model_.fan().name)), toQString(formatRPM(model_.autoRpm())),
            toQString(L("RPM"))};
}

// The taller of the title and the tag, whose text gets 3 points above and below. paintEvent()
// builds the tag's box with the same 6.
double HeatFlowCard::headerHeight() const {
    const QFontMetricsF title(titleFont(framed_));
    const QFontMetricsF tag(tagFont());
    return std::max(title.ascent() + title.descent(), tag.ascent() + tag.descent() + 6);
}

// Wraps the note just as paintEvent() does and counts the lines. Three lines of a 16-point font
// need 3 * 16 + 2 * 4 = 56.
double HeatFlowCard::noteHeight() const {
    if (!framed_) {
        return 0;
    }
    const double textWidth = width_ - 2 * HeatFlowRules::framedPadding;
    const QFontMetricsF m(noteFont());
    // Lines as wrapped, each line spaced 4 points further apart than the font's own.
    QTextLayout layout(noteText(), noteFont());
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width decides how much text this line takes, so it must be set before the next line
        // is created.
        line.setLineWidth(textWidth);
        ++lines;
    }
    layout.endLayout();
    return lines * m.height() + std::max(0, lines - 1) * noteLineSpacing;
}

// The well is 120 + 2 * 16 = 152 high in both forms; only the padding and the gap under the header
// differ.
QRectF HeatFlowCard::wellRect() const {
    const double pad = framed_ ? HeatFlowRules::framedPadding : 0;
    const double spacing = framed_ ? 18 : 10;
    const double top = pad + headerHeight() + spacing;
    const double wellHeight = HeatFlowRules::ribbonHeight + 2 * HeatFlowRules::wellPadding;
    return {pad, top, width_ - 2 * pad, wellHeight};
}

// A bare card 520 wide puts the ribbon at 16 + 116 = 132 with a width of 256. It ends at 388,
// where the fan's node takes 116 more and leaves the well's 16 at the right.
QRectF HeatFlowCard::ribbonRect() const {
    const QRectF well = wellRect();
    const double node = HeatFlowRules::nodeWidth + 2 * HeatFlowRules::nodePadding;
    return {well.left() + HeatFlowRules::wellPadding + node, well.top() + HeatFlowRules::wellPadding,
            HeatFlowRules::ribbonWidth(width_, framed_), HeatFlowRules::ribbonHeight};
}

QSize HeatFlowCard::sizeHint() const {
    const double pad = framed_ ? HeatFlowRules::framedPadding : 0;
    double h = wellRect().bottom();
    if (framed_) {
        h += 18 + noteHeight();
    }
    h += pad;
    // The height is rounded up so that a fraction of a point never cuts off the bottom edge.
    return {saturatingInt(width_, Rounding::toNearest), saturatingInt(h, Rounding::up)};
}

// Centres three lines, 4 apart, on centerY; left is the outer edge of the box. Lines of 14, 16 and
// 14 make 52 with the gaps, and the box 72. Text wider than the node ends in an ellipsis, so it
// cannot run into the ribbon.
void HeatFlowCard::paintNode(QPainter& p, double left, double centerY, const Node& node,
                             bool subIsMono) const {
    const double x = left + HeatFlowRules::nodePadding;
    const double w = HeatFlowRules::nodeWidth;
    const QFont label = Fonts::system(11);
    const QFont value = Fonts::mono(13, QFont::Medium);
    const QFont sub = subIsMono ? Fonts::mono(13, QFont::Medium) : Fonts::system(11);
    const QFontMetricsF ml(label);
    const QFontMetricsF mv(value);
    const QFontMetricsF ms(sub);
    const double total = ml.height() + 4 + mv.height() + 4 + ms.height();
    const QRectF box(left, centerY - total / 2 - HeatFlowRules::nodePadding,
                     w + 2 * HeatFlowRules::nodePadding, total + 2 * HeatFlowRules::nodePadding);
    p.fillPath(continuousRoundedRect(box, 8), theme_.chipBg);
    double y = centerY - total / 2;
    p.setFont(label);
    p.setPen(theme_.textSecondary);
    // y is the top of the line while drawText() wants the baseline, hence the ascent.
    p.drawText(QPointF(x, y + ml.ascent()), ml.elidedText(node.label, Qt::ElideRight, w));
    y += ml.height() + 4;
    p.setFont(value);
    p.setPen(theme_.textPrimary);
    p.drawText(QPointF(x, y + mv.ascent()), mv.elidedText(node.value, Qt::ElideRight, w));
    y += mv.height() + 4;
    p.setFont(sub);
    p.setPen(theme_.textSecondary);
    p.drawText(QPointF(x, y + ms.ascent()), ms.elidedText(node.subValue, Qt::ElideRight, w));
}

void HeatFlowCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double pad = framed_ ? HeatFlowRules::framedPadding : 0;
    if (framed_) {
        p.fillPath(continuousRoundedRect(QRectF(rect()), CardChrome::radius), theme_.card);
    }
    // Header: the title, and the tag at the trailing end.
    const QFont title = titleFont(framed_);
    const QFontMetricsF mt(title);
    const double headerMid = pad + headerHeight() / 2;
    p.setFont(title);
    p.setPen(theme_.textPrimary);
    // Centred by ascent and descent: with 16 and 4 around a middle of 30, the top is 20 and the
    // baseline 36.
    p.drawText(QPointF(pad, headerMid - (mt.ascent() + mt.descent()) / 2 + mt.ascent()),
               toQString(L("Heat flow")));
    const QFont tag = tagFont();
    const QFontMetricsF mg(tag);
    const QString tagText = toQString(L("ESTIMATED"));
    const double tagW = mg.horizontalAdvance(tagText) + 12;
    const double tagH = mg.ascent() + mg.descent() + 6;
    const QRectF tagBox(width_ - pad - tagW, headerMid - tagH / 2, tagW, tagH);
    p.setFont(tag);
    p.setPen(theme_.textSecondary);
    p.drawText(tagBox, Qt::AlignCenter, tagText);
    p.setPen(QPen(Theme::rgb(123, 135, 148, 0.5), 1));
    p.setBrush(Qt::NoBrush);
    // Half a point inwards keeps the whole 1-point stroke inside the box.
    p.drawPath(continuousRoundedRect(tagBox.adjusted(0.5, 0.5, -0.5, -0.5), 4));

    // Well with its two nodes and the ribbon.
    const QRectF well = wellRect();
    p.fillPath(continuousRoundedRect(well, 20), theme_.plotWell);
    const QRectF ribbon = ribbonRect();
    paintNode(p, well.left() + HeatFlowRules::wellPadding, ribbon.center().y(), socNode(), true);
    paintNode(p, ribbon.right(), ribbon.center().y(), fanNode(), false);

    const double temp = model_.displayTemp();
    // The outline is built from x 0, then moved to its place. Its thickness is the spring's
    // present value, so it may be between two speeds.
    const QPainterPath shape =
        HeatFlowRules::ribbon(ribbon.width(), drawnHalfWidth()).translated(ribbon.topLeft());
    QLinearGradient gradient(ribbon.left(), 0, ribbon.right(), 0);
    const auto [hot, cooled] = HeatFlowRules::ribbonColours(temp);
    gradient.setColorAt(0, hot);
    gradient.setColorAt(1, cooled);
    // Saved and restored so that the 0.9 opacity covers the fill alone and not the dashed edge.
    p.save();
    p.setOpacity(0.9);
    p.fillPath(shape, gradient);
    p.restore();
    QPen dash(dark_ ? Theme::rgb(233, 238, 241, 0.3) : Theme::rgb(15, 24, 38, 0.3), 1, Qt::CustomDashLine,
              Qt::FlatCap, Qt::MiterJoin);
    dash.setDashPattern({3, 3});
    dash.setMiterLimit(10);
    p.strokePath(shape, dash);

    if (framed_) {
        const QRectF note(pad, well.bottom() + 18, width_ - 2 * pad, noteHeight());
        p.setFont(noteFont());
        p.setPen(theme_.textSecondary);
        QTextLayout layout(noteText(), noteFont());
        layout.beginLayout();
        double y = note.top();
        const QFontMetricsF m(noteFont());
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(note.width());
            // Positions are relative to the layout, which is then drawn at the note's corner: with
            // 16-point lines they are 0, 20, 40.
            line.setPosition(QPointF(0, y - note.top()));
            y += m.height() + noteLineSpacing;
        }
        layout.endLayout();
        layout.draw(&p, note.topLeft());
    }
}

} // namespace norlo
