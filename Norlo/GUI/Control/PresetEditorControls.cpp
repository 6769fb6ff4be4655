/*
 * Paints, sizes and wires the small controls that the preset editor's rows and lists are built
 * from. Each one holds a reference to its theme or a copy of its colours and draws itself from its
 * current text, look and pressed state, so a referenced theme must outlive its control. Steps
 * travel outward as clicks or as a signed direction, and the new wording comes back through
 * setChipText, setValueText or setLook. Size hints and painting share the same paddings and text
 * measurement, so a change to one side has to be matched in the other.
 */
#include "Norlo/GUI/Control/PresetEditorControls.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "Norlo/GUI/Control/FlowChips.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/StateBlend.h"
#include "Norlo/GUI/Kit/Symbols.h"
#include "Norlo/GUI/Kit/TextFit.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

QFont chipFont() {
    return Fonts::system(12, QFont::Medium);
}

QFont joinFont() {
    QFont font = Fonts::number(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// The keyboard focus ring every control here draws inside its face.
void drawFocus(QPainter& p, const QWidget* widget, double radius, const QColor& accent) {
    if (hasKeyboardFocus(widget)) {
        drawFocusRing(p, QRectF(widget->rect()), radius, accent);
    }
}

} // namespace

void paintOutlinedFace(QPainter& painter, const QRectF& bounds, double radius, const QColor& fill,
                       const QColor& stroke) {
    // The outline's pen is centred on its path, so the path sits half a unit inside. A face 28
    // high runs from 0.5 to 27.5 and its stroke covers 0 to 28; on the bare bounds the outer half
    // would be clipped away.
    const QPainterPath face = continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius);
    painter.fillPath(face, fill);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(face);
}

EditorChip::EditorChip(const QString& text, const Theme& theme, std::optional<QColor> tint,
                       std::optional<double> limit, bool opens, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), tint_(tint), limit_(limit), opens_(opens) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the chip but a click does not focus it, so the keyboard stays where it was when
    // the mouse is used.
    setFocusPolicy(Qt::TabFocus);
    setFont(chipFont());
    // The size hint is the widest the chip may become; a layout can shrink it down to
    // minimumSizeHint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setChipText(text);
}

void EditorChip::setChipText(const QString& text) {
    setText(text);
    setAccessibleName(text);
    // The tooltip carries the whole text, which stays readable when the face shows it cut.
    setToolTip(text);
    updateGeometry();
    update();
}

QString EditorChip::shownText() const {
    // The text gets what the paddings and chevron leave of the current width: an opening chip 130
    // wide has 130 - 24 - 14 = 92 for it.
    return chipLabelText(text(), font(), limit_, width() - 2 * padding - chevronRoom());
}

QColor EditorChip::textColor() const {
    return tint_.value_or(theme_.textPrimary);
}

// The limit caps the text alone, with paddings and chevron added on top. A text 40 wide on a chip
// without limit or chevron asks for 24 + 40 = 64.
QSize EditorChip::sizeHint() const {
    double textRoom = textWidth(text(), font());
    if (limit_) {
        textRoom = std::min(textRoom, *limit_);
    }
    return {ceilInt(2 * padding + textRoom + chevronRoom()), ceilInt(faceHeight)};
}

QSize EditorChip::minimumSizeHint() const {
    // A limited chip may give up width to its row (its text is then cut in the middle); an unlimited one
    // always shows its whole text.
    if (!limit_) {
        return sizeHint();
    }
    // A text shorter than 48 keeps its own width as the least, so it is not padded out: with a
    // chevron, a text 30 wide needs 68, and one 300 wide may shrink to 86.
    const double least = std::min(textWidth(text(), font()), 48.0);
    return {ceilInt(2 * padding + least + chevronRoom()), ceilInt(faceHeight)};
}

void EditorChip::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintOutlinedFace(p, rect(), radius, theme_.card, theme_.hairline);
    const QString shown = shownText();
    const double w = textWidth(shown, font());
    p.setFont(font());
    p.setPen(isDown() ? faded(textColor(), 0.6) : textColor());
    // One unit more than the measured width leaves slack for rounding, as drawText clips at the
    // box.
    const QRectF textBox(padding, 0, w + 1, faceHeight);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (opens_) {
        // The chevron follows the text as drawn, so it stays beside a name that was cut.
        const QRectF chevron(padding + w + chevronSpacing, (faceHeight - chevronSize) / 2, chevronSize,
                             chevronSize);
        Symbols::draw(p, "chevron.down", chevron, theme_.textSecondary);
    }
    drawFocus(p, this, radius, theme_.accent);
}

StepButton::StepButton(Face face, const QString& glyphOrSymbol, const QString& accessibleName,
                       const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), face_(face), glyph_(glyphOrSymbol), theme_(theme) {
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // No auto-repeat: one click, one step.
    setAutoRepeat(false);
    // The font has to be set before the size is fixed below, because the glyph face takes its
    // height from the font's metrics.
    if (face_ == Face::glyph) {
        setFont(Fonts::number(13, QFont::Medium));
    }
    setFixedSize(sizeHint());
}

QSize StepButton::sizeHint() const {
    if (face_ == Face::glyph) {
        return {20, ceilInt(QFontMetricsF(font()).height())};
    }
    return {14, 20};
}

void StepButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isDown() ? theme_.textPrimary : theme_.textSecondary;
    if (face_ == Face::glyph) {
        p.setFont(font());
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, glyph_);
    } else {
        // The symbol at a 9-point bold system font: a box a little under 9 points.
        constexpr double box = 8;
        Symbols::draw(p, glyph_.toStdString(), QRectF((width() - box) / 2, (height() - box) / 2, box, box),
                      ink);
    }
    drawFocus(p, this, 4, theme_.accent);
}

EditorStepper::EditorStepper(Kind kind, const QString& value, double minWidth, const Theme& theme,
                             QWidget* parent)
    : QWidget(parent), kind_(kind), theme_(theme) {
    const bool rule = kind_ == Kind::rule;
    const auto face = rule ? StepButton::Face::glyph : StepButton::Face::symbol;
    down_ = new StepButton(face, rule ? QStringLiteral("\u2212") : QStringLiteral("minus"),
                           QString::fromStdString(L("Decrease")), theme, this);
    up_ = new StepButton(face, rule ? QStringLiteral("+") : QStringLiteral("plus"),
                         QString::fromStdString(L("Increase")), theme, this);
    value_ = new QLabel(value, this);
    value_->setFont(Fonts::number(12, rule ? QFont::Medium : QFont::Normal));
    value_->setAlignment(Qt::AlignCenter);
    // Values narrower than this leave the label's width unchanged, so the buttons do not move
    // under the pointer while stepping from 99 to 100.
    value_->setMinimumWidth(ceilInt(minWidth));
    QPalette palette = value_->palette();
    palette.setColor(QPalette::WindowText, theme.textPrimary);
    value_->setPalette(palette);
    auto* row = new QHBoxLayout(this);
    const int pad = rule ? 4 : 6;
    row->setContentsMargins(pad, 0, pad, 0);
    row->setSpacing(rule ? 2 : 6);
    row->addWidget(down_, 0, Qt::AlignVCenter);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    row->addWidget(up_, 0, Qt::AlignVCenter);
    setFixedHeight(ceilInt(faceHeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The stepper never changes its own value. It reports the direction, and the number on it
    // moves when the owner calls setValueText.
    connect(down_, &QAbstractButton::clicked, this, [this] { emit stepped(-1); });
    connect(up_, &QAbstractButton::clicked, this, [this] { emit stepped(+1); });
}

void EditorStepper::setValueText(const QString& value) {
    if (value_->text() != value) {
        value_->setText(value);
        setAccessibleName(value);
    }
}

QString EditorStepper::valueText() const {
    return value_->text();
}

void EditorStepper::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintOutlinedFace(p, rect(), kind_ == Kind::rule ? 8 : 7, theme_.card, theme_.hairline);
}

JoinToggle::JoinToggle(const QString& label, QColor ink, QWidget* parent)
    : QAbstractButton(parent), change_(new SpringAnimation(this)) {
    // At rest the spring stands at 1, where the current word is shown in full; starting at 0 would
    // show the empty former word.
    change_->jumpTo(1);
    connect(change_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(joinFont());
    setLook(label, ink);
}

void JoinToggle::setLook(const QString& label, QColor ink) {
    if (label == text() && ink == ink_) {
        return;
    }
    // Only one word replacing another fades. The first word after an empty label, or a new colour
    // for the same word, appears at once. Going from AND to OR keeps AND and its ink as the former
    // look, then runs the spring from 0 to 1. This must come before setText and the new ink
    // overwrite them.
    if (!text().isEmpty() && label != text()) {
        wasLabel_ = text();
        wasInk_ = ink_;
        change_->jumpTo(0);
        change_->setTarget(1);
    }
    setText(label);
    setAccessibleName(label);
    ink_ = ink;
    updateGeometry();
    update();
}

double JoinToggle::change() const {
    // A spring value outside the range is held at its end, so 1.03 reads as 1 and neither the
    // blend nor the fade goes past the new look.
    return std::clamp(change_->value(), 0.0, 1.0);
}

QSize JoinToggle::sizeHint() const {
    // The hint is measured from the new word at once, with 10 free on each side; the width itself
    // does not follow the spring.
    return {ceilInt(textWidth(text(), font()) + 20), 22};
}

void JoinToggle::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath face = capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const double t = change();
    const QColor ink = blendColour(wasInk_, ink_, t);
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(face);
    p.setFont(font());
    // Each word keeps its own ink while it fades; only the outline runs through the blended
    // colour.
    crossFade(p, t, [&](bool now) {
        const QColor word = now ? ink_ : wasInk_;
        p.setPen(isDown() ? faded(word, 0.6) : word);
        p.drawText(rect(), Qt::AlignCenter, now ? text() : wasLabel_);
    });
    // Until setRing has given a valid colour, the ring uses the outline's ink.
    drawFocus(p, this, height() / 2.0, ring_.isValid() ? ring_ : ink);
}

AddRowButton::AddRowButton(const QString& title, const Theme& theme, QWidget* parent)
    : QAbstractButton(parent), theme_(theme) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Fonts::system(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(ceilInt(faceHeight));
}

QSize AddRowButton::sizeHint() const {
    // The 12 and 8 cover the plus and its spacing as painted below, and 24 is left for the sides.
    // The button normally expands past this hint.
    return {ceilInt(textWidth(text(), font()) + 12 + 8 + 24), ceilInt(faceHeight)};
}

void AddRowButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
    QPen dash(theme_.hairline, 1);
    dash.setDashPattern({5, 5}); // in pen widths: 5 on, 5 off at width 1
    // Flat caps keep the dashes at their stated length. Square caps, the pen's default, would add
    // half a pen width at both ends, making 6 on and 4 off.
    dash.setCapStyle(Qt::FlatCap);
    dash.setJoinStyle(Qt::MiterJoin);
    dash.setMiterLimit(10);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    const QColor ink = isDown() ? theme_.textPrimary : theme_.textSecondary;
    constexpr double glyph = 11;
    constexpr double spacing = 8;
    const double w = textWidth(text(), font());
    // Plus, spacing and title are centred as one group: in a width of 400 a title 81 wide makes a
    // group of 100, so the plus starts at 150 and the title at 169.
    const double left = (width() - (glyph + spacing + w)) / 2;
    Symbols::draw(p, "plus", QRectF(left, (height() - glyph) / 2, glyph, glyph), ink);
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRectF(left + glyph + spacing, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    drawFocus(p, this, radius, theme_.accent);
}

} // namespace norlo
